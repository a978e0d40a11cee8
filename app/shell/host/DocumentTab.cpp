/*
 * Makes, publishes and tears down the presenters of one document. A tab starts with the document
 * alone; MakePresenters later creates seven presenters from its scene in one call, and
 * AttachPresenters and DetachPresenters put those seven on a QML context and take them off. The
 * node presenter stands apart: it is set from outside and takes no part in attaching. Destruction
 * deals with the presenters before the document, since they were made from objects of its scene.
 */
#include "DocumentTab.h"

#include "DeferredRelease.h"

#include "AnimationInfo.h"
#include "CalloutStyleInfo.h"
#include "CameraInfo.h"
#include "ICoreInstance.h"
#include "IScene.h"
#include "Loggers.h"
#include "MaterialInfo.h"
#include "NodeInfo.h"
#include "SceneInfo.h"
#include "SceneTree.h"
#include "SnapshotInfo.h"

#include <QAction>

DocumentTab::DocumentTab(QSharedPointer<ICoreInstance> document, ICoreRenderer* renderer, QString uuid)
    : m_sUuid(std::move(uuid)), m_pDocument(std::move(document)), m_pRenderer(renderer)
{
}

DocumentTab::~DocumentTab()
{
    DeferredRelease* release = DeferredRelease::Current();
    m_pNode.reset();
    m_pCalloutStyle.reset();
    // A snapshot task calls back into its presenter and may itself wait for this thread in the renderer: the
    // presenter goes once its tasks have ended, and the document after it.
    if (m_pSnapshot && m_pSnapshot->HasRunningTasks()) {
        // The presenter is about to outlive the tab, so it is taken off the QML context first.
        m_pSnapshot->SetContext(nullptr, nullptr);
        Q_ASSERT(release);
        if (release) {
            // Taken before the move below empties m_pSnapshot. The QPointer turns null once the
            // presenter is deleted, so the condition then reports no running tasks instead of
            // reading a dead object.
            QPointer<SnapshotInfo> snapshots = m_pSnapshot.get();
            release->Keep(
                m_pDocument.data(), QStringLiteral("Snapshot"),
                [snapshots] { return snapshots && snapshots->HasRunningTasks(); }, std::move(m_pSnapshot));
        } else {
            // Nothing may free what the task uses: both stay for the rest of the run.
            LogWarning() << "Snapshot task still running and nothing to release its document: both are kept";
            static_cast<void>(m_pSnapshot.release());
            // This extra reference is never deleted, so the document's count cannot reach zero
            // when the tab's own reference goes.
            static_cast<void>(new QSharedPointer<ICoreInstance>(m_pDocument));
        }
    }
    // Does nothing when the presenter was handed over above; otherwise it deletes one without
    // running tasks.
    m_pSnapshot.reset();
    m_pAnimation.reset();
    m_pMaterial.reset();
    m_pCamera.reset();
    m_pScene.reset();
    m_pSceneTree.reset();
    // A task of the document that outlived its presenter may still read it.
    if (release)
        release->ReleaseWhenIdle(std::move(m_pDocument));
}

IScene* DocumentTab::GetScene() const
{
    return m_pDocument ? m_pDocument->GetScene() : nullptr;
}

void DocumentTab::MakePresenters(ICoreInstance* previewDocument, ICoreRenderer* previewRenderer)
{
    IScene* scene = GetScene();
    // A second call keeps the presenters already made, and a tab without a scene stays without
    // them.
    if (HasPresenters() || !scene)
        return;
    // HasPresenters tests this pointer alone. It can speak for all seven because they are made
    // together here, which lets attaching and detaching use each of them without a null check.
    m_pSceneTree = std::make_unique<SceneTree>(scene);
    m_pScene = std::make_unique<SceneInfo>(scene->GetProperties());
    m_pCamera = std::make_unique<CameraInfo>(scene->GetCamera());
    m_pMaterial = std::make_unique<MaterialInfo>(scene, previewDocument, previewRenderer);
    m_pAnimation = std::make_unique<AnimationInfo>(scene);
    m_pSnapshot = std::make_unique<SnapshotInfo>(scene->GetSnapshotManager());
    m_pCalloutStyle = std::make_unique<CalloutStyleInfo>(scene->GetCalloutStyleManager());
}

void DocumentTab::AttachPresenters(QQmlContext* context, QObject* root)
{
    if (!HasPresenters())
        return;
    m_pSceneTree->SetContext(context, root);
    m_pAnimation->SetContext(context, root);
    m_pScene->SetContext(context);
    m_pMaterial->SetContext(context, root);
    m_pCamera->SetContext(context);
    m_pSnapshot->SetContext(context, root);
    m_pCalloutStyle->SetContext(context, root);
}

void DocumentTab::DetachPresenters()
{
    if (!HasPresenters())
        return;
    m_pSceneTree->SetContext(nullptr, nullptr);
    m_pScene->SetContext(nullptr);
    m_pMaterial->SetContext(nullptr, nullptr);
    m_pCamera->SetContext(nullptr);
    m_pAnimation->SetContext(nullptr, nullptr);
    m_pSnapshot->SetContext(nullptr, nullptr);
    m_pCalloutStyle->SetContext(nullptr, nullptr);
}

void DocumentTab::SetNodePresenter(std::unique_ptr<NodeInfo> presenter)
{
    // The previous node presenter is deleted here, so pointers obtained earlier from
    // GetNodePresenter become invalid; passing null just clears it.
    m_pNode = std::move(presenter);
}
