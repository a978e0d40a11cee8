#include "NativeSceneFiles.h"

#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/NoteNode.h"

#include "IMaterialManager.h"
#include "IStringParameter.h"

#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

using DocumentThreadsTest = NativeSceneFileTest;

// Callouts, notes and image nodes (each with its material choice and textures) and materials to choose from.
void BuildAnnotatedScene(Scene& scene)
{
    IMaterialManager* materials = scene.GetMaterialManager();
    materials->CreateMaterial(QStringLiteral("Paint"));
    materials->CreateMaterial(QStringLiteral("Chrome"));
    for (int index = 0; index < 4; ++index) {
        for (const eSceneElementType type : {SceneElementCalloutNode, SceneElementNoteNode, SceneElementImageNode})
            scene.GetRoot().CreateChildNode(QStringLiteral("Annotation %1").arg(index), type, true);
    }
    for (Node* child : scene.GetRoot().GetChildren()) {
        if (auto* callout = qobject_cast<CalloutNode*>(child))
            callout->GetTextParameter()->SetValueNoUndo(QStringLiteral("Label"));
        if (auto* note = qobject_cast<NoteNode*>(child))
            note->GetTextParameter()->SetValueNoUndo(QStringLiteral("Note"));
    }
}

} // namespace

// The objects the load's worker makes stay on it while it builds them and join the document's thread when it ends,
// so nothing of the document runs on two threads while the event loop turns.
TEST_F(DocumentThreadsTest, ObjectsMadeByTheLoadJoinTheDocumentsThreadWhenItEnds)
{
    BuildAnnotatedScene(m_pInstance->GetSceneImpl());
    SavedBytes(*m_pInstance, "annotated.mivoScene");
    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    QSignalSpy done(loaded.get(), &ICoreInstance::sceneLoadingDone);
    // When the worker announces the materials it read, after the nodes, whether the nodes still live on it.
    std::vector<bool> onWorkerWhileHeld;
    Scene& scene = loaded->GetSceneImpl();
    QObject::connect(
        scene.GetMaterialManager(), &IMaterialManager::materialsListChanged, &scene,
        [&] {
            if (QThread::currentThread() == scene.thread())
                return;
            for (Node* child : scene.GetRoot().GetChildren())
                onWorkerWhileHeld.push_back(child->thread() == QThread::currentThread());
        },
        Qt::DirectConnection);

    ASSERT_TRUE(loaded->LoadScene(Path("annotated.mivoScene"), {false, true}));
    while (loaded->IsLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();

    ASSERT_EQ(done.count(), 1);
    ASSERT_FALSE(onWorkerWhileHeld.empty());
    EXPECT_EQ(std::count(onWorkerWhileHeld.begin(), onWorkerWhileHeld.end(), false), 0);
    ASSERT_EQ(scene.GetRoot().GetChildren().size(), 12u);
    for (Node* child : scene.GetRoot().GetChildren())
        EXPECT_EQ(child->thread(), scene.thread()) << child->GetName().toStdString();
}
