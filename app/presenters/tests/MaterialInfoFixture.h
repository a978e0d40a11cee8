#pragma once

#include "MaterialInfo.h"

#include "FakeAppInterfaces.h"
#include "SceneFixtures.h"

#include "ICoreInstance.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"
#include "IStringParameter.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The preview's renderer, counting the refreshes it is asked for.
class CountingRenderer : public FakeRenderer
{
public:
    void Invalidate() override { ++invalidations; }

    int invalidations = 0;
};

// A document of four materials, "Floor", "Gold" (one layer), "Layered" (the layers "first" and "second") and
// "Spare" (one layer, used by nothing), under a mesh node whose two geometries use Gold and Layered; its undo
// history is empty. Beside it the preview document of the program's "Preview/Ball.mivoScene", the presenter over
// both and a QML root object that records the calls it gets.
class MaterialInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        IMaterialManager* materials = Manager();
        m_pGold = materials->CreateMaterial("Gold");
        m_pLayered = materials->CreateMaterial("Layered");
        m_pLayered->AddLayer(1, QByteArray(), sModelLoadingContext());
        m_pLayered->GetLayer(0)->GetNameParameter()->SetValueNoUndo("first");
        m_pLayered->GetLayer(1)->GetNameParameter()->SetValueNoUndo("second");
        m_pSpare = materials->CreateMaterial("Spare");
        ASSERT_EQ(Names(), QStringList({"Floor", "Gold", "Layered", "Spare"}));
        auto* mesh = qobject_cast<IMeshNode*>(Scene()->GetRootNode()->CreateChildNode("M", SceneElementMeshNode, true));
        ASSERT_NE(mesh, nullptr);
        std::vector<sImportVertex> triangle(3);
        triangle[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
        triangle[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
        m_pGoldGeometry = mesh->AddGeometryFromVertices(m_pGold, triangle, {0, 1, 2});
        m_pLayeredGeometry = mesh->AddGeometryFromVertices(m_pLayered, triangle, {0, 1, 2});
        Undo()->clear();

        m_pPreview = CreateDocument();
        ASSERT_NE(m_pPreview, nullptr);
        ASSERT_TRUE(m_pPreview->LoadScene("mivo:///Preview/Ball.mivoScene", sLoadingOptions{true, true}));
        ASSERT_NE(PreviewMaterial(), nullptr);

        m_pPresenter = std::make_unique<MaterialInfo>(Scene(), m_pPreview.get(), &m_renderer);
        QQmlComponent component(&m_engine);
        component.setData("import QtQml 2.15\n"
                          "QtObject {\n"
                          "    property var calls: []\n"
                          "    function setMaterial(index) { calls.push('setMaterial ' + index) }\n"
                          "    function setMaterialLayer(index) { calls.push('setMaterialLayer ' + index) }\n"
                          "}",
                          QUrl());
        m_pRoot.reset(component.create());
        ASSERT_NE(m_pRoot, nullptr) << component.errorString().toStdString();
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }
    IMaterialManager* Manager() const { return Scene()->GetMaterialManager(); }
    QUndoStack* Undo() const { return Scene()->GetUndoStack(); }
    QQmlContext* Context() { return m_engine.rootContext(); }

    QStringList Names() const
    {
        QStringList names;
        for (size_t i = 0; i < Manager()->GetMaterialCount(); ++i)
            names.append(Manager()->GetMaterial(int(i))->GetName());
        return names;
    }

    static QStringList LayerNames(IMaterial* material)
    {
        QStringList names;
        for (size_t i = 0; i < material->GetLayerCount(); ++i)
            names.append(material->GetLayer(i)->GetNameParameter()->GetValue());
        return names;
    }

    IMaterial* PreviewMaterial() const
    {
        return m_pPreview->GetScene()->GetMaterialManager()->FindMaterial("Material");
    }

    // The calls the root got since the last read, as "setMaterial 2".
    QStringList TakeRootCalls()
    {
        QStringList calls;
        for (const QVariant& call : m_pRoot->property("calls").toList())
            calls.append(call.toString());
        m_pRoot->setProperty("calls", QVariantList());
        return calls;
    }

    // Attached to the engine's context with the recording root, its first calls taken.
    void Attach()
    {
        m_pPresenter->SetContext(Context(), m_pRoot.get());
        TakeRootCalls();
    }

    std::unique_ptr<ICoreInstance> m_pDocument;
    std::unique_ptr<ICoreInstance> m_pPreview;
    CountingRenderer m_renderer;
    IMaterial* m_pGold = nullptr;
    IMaterial* m_pLayered = nullptr;
    IMaterial* m_pSpare = nullptr;
    IGeometry* m_pGoldGeometry = nullptr;
    IGeometry* m_pLayeredGeometry = nullptr;
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_pRoot;
    // Goes before the documents and the root.
    std::unique_ptr<MaterialInfo> m_pPresenter;
};
