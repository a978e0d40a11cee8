#include "SceneFixtures.h"

#include "GuiApplication.h"

#include "ICoreInstance.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"
#include "SceneTreeUtils.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

IApplicationContext* InitialisedContext()
{
    static GuiApplication* application = [] {
        auto* running = qobject_cast<GuiApplication*>(QCoreApplication::instance());
        if (running) {
            running->Init(LoggingModeNowhere);
            running->StartPlugins();
        }
        return running;
    }();
    return application;
}

} // namespace

std::unique_ptr<ICoreInstance> CreateDocument()
{
    IApplicationContext* context = InitialisedContext();
    return std::unique_ptr<ICoreInstance>(context ? context->CreateCoreInstance() : nullptr);
}

void WriteScene(const QString& path, const QString& groupName, const QString& meshName)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    INode* group = document->GetScene()->GetRootNode()->CreateChildNode(groupName, SceneElementNode, true);
    ASSERT_NE(group, nullptr);
    auto* mesh = qobject_cast<IMeshNode*>(group->CreateChildNode(meshName, SceneElementMeshNode, true));
    ASSERT_NE(mesh, nullptr);
    std::vector<sImportVertex> vertices(3);
    vertices[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
    vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
    for (sImportVertex& vertex : vertices)
        vertex.normal = glm::vec3(0.0f, 0.0f, 1.0f);
    mesh->AddGeometryFromVertices(nullptr, vertices, {0, 1, 2});
    document->SaveScene(path, sSavingOptions{true, false, true});
}

QStringList SceneNodeNames(const QString& path)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document || !document->LoadScene(path, sLoadingOptions{true, true}))
        return {};
    INode* root = document->GetScene()->GetRootNode();
    QStringList names;
    for (INode* node : CollectAllChildren({root})) {
        if (node != root)
            names.append(node->GetName());
    }
    return names;
}
