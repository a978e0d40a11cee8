#pragma once

#include "McpEditorAccess.h"

#include "SceneFixtures.h"

#include "ICoreInstance.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// An editor that starts without a document: OpenNewDocument makes a real empty one current, and ImportFile records
// the path with the document current at that moment and answers as the test chose, without reading the file.
class DocumentOpeningAccess : public McpEditorAccess
{
public:
    struct Import
    {
        QString path;
        ICoreInstance* document;
    };

    explicit DocumentOpeningAccess(bool importSucceeds) : m_bImportSucceeds(importSucceeds) {}

    IScene* GetActiveScene() override { return m_pDocument ? m_pDocument->GetScene() : nullptr; }
    ICoreInstance* GetCurrentDocument() override { return m_pDocument.get(); }
    void OpenNewDocument() override
    {
        ++m_openCount;
        m_pDocument = CreateDocument();
    }
    bool ImportFile(const QString& path) override
    {
        m_imports.push_back({path, m_pDocument.get()});
        return m_bImportSucceeds;
    }

    int GetOpenCount() const { return m_openCount; }
    const std::vector<Import>& GetImports() const { return m_imports; }

private:
    bool m_bImportSucceeds;
    std::unique_ptr<ICoreInstance> m_pDocument;
    int m_openCount = 0;
    std::vector<Import> m_imports;
};
