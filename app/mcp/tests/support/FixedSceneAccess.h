#pragma once

#include "McpEditorAccess.h"

// The editor as the tools see it: a current document the test chooses (null for none), and how often it was asked.
class FixedSceneAccess : public McpEditorAccess
{
public:
    explicit FixedSceneAccess(IScene* scene = nullptr) : m_pScene(scene) {}

    IScene* GetActiveScene() override
    {
        ++m_callCount;
        return m_pScene;
    }

    int GetCallCount() const { return m_callCount; }

private:
    IScene* m_pScene;
    int m_callCount = 0;
};
