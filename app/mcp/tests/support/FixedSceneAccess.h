#pragma once

#include "McpEditorAccess.h"

#include "ICoreInstance.h"

// The editor as the tools see it: a current document the test chooses (null for none), and how often its scene was
// asked for. Given only a scene, the editor reports no document, so nothing ever reads as loading.
class FixedSceneAccess : public McpEditorAccess
{
public:
    explicit FixedSceneAccess(IScene* scene = nullptr) : m_pScene(scene) {}
    explicit FixedSceneAccess(ICoreInstance* document)
        : m_pScene(document ? document->GetScene() : nullptr), m_pDocument(document)
    {
    }

    IScene* GetActiveScene() override
    {
        ++m_callCount;
        return m_pScene;
    }
    ICoreInstance* GetCurrentDocument() override { return m_pDocument; }

    int GetCallCount() const { return m_callCount; }

private:
    IScene* m_pScene;
    ICoreInstance* m_pDocument = nullptr;
    int m_callCount = 0;
};
