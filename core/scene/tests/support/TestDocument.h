#pragma once

#include "scene/Scene.h"

#include "ICoreInstance.h"

class IApplicationContext;

// The running application's context with its services made (Init once per test program) and the fake
// reader of pasted nodes registered.
IApplicationContext* TestApplicationContext();

// A document as the core instance will hold it: the instance's GetScene returns the scene under test, so
// parameter edits find the scene and take its lock. Nothing else of the instance works. Benchmarks pass a
// null context: they need no services.
class TestDocument : public ICoreInstance
{
public:
    explicit TestDocument(IApplicationContext* context = TestApplicationContext()) : m_scene(context, this) {}

    Scene& GetSceneImpl() { return m_scene; }

    ICoreRenderer* GetRenderer(float, bool) override { return nullptr; }
    IScene* GetScene() override { return &m_scene; }
    bool LoadScene(const QString&, const sLoadingOptions&) override { return false; }
    void SaveScene(const QString&, const sSavingOptions&) override {}
    void CancelProgress() override {}
    QString GetFileName() override { return QString(); }
    void SetFileName(const QString&) override {}
    QVariantMap ExportWeb(const QByteArray&, const sExportOptions&) override { return QVariantMap(); }
    sExportDataGLB ExportGLB(const sExportOptions&) override { return sExportDataGLB(); }
    bool IsLoading() override { return false; }
    void RenderToImage(std::shared_ptr<IImage>) override {}

private:
    Scene m_scene;
};
