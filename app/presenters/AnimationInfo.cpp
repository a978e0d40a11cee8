/*
 * Keeps a list model, the names published to QML and the root object's selected row in step with a
 * scene's animation manager. A list change ends in Rebuild, which replaces the rows and proxies
 * and then settles the current animation; a row picked in QML enters through setAnimation and is
 * passed on to the manager. Adding, removing and moving only ask the manager, and the rows follow
 * when it signals listChanged. While the document loads, a list change is merely noted, and
 * onLoadingEnded carries it out.
 */
#include "AnimationInfo.h"

#include "AnimationProxy.h"
#include "ListDropLinks.h"
#include "PresenterGuard.h"

#include "IAnimationManager.h"
#include "ICoreInstance.h"
#include "IParameterOwner.h"
#include "IScene.h"
#include "ThreadCalls.h"

#include <QMetaObject>
#include <QQmlContext>
#include <QStandardItem>

#include <cstddef>
#include <utility>

namespace {

const QString AnimationLink = QStringLiteral("mivo://animation/");

} // namespace

AnimationInfo::AnimationInfo(IScene* scene) : m_pScene(scene)
{
    // Set before the null check, so that a presenter without a scene still has a model that knows
    // its role.
    m_model.setItemRoleNames({{AnimationRole, "animation"}});
    if (!scene)
        return;
    m_pManager = scene->GetAnimationManager();
    // The interface is looked up by name at run time, and the result is null when the scene does
    // not offer it. m_pDocument then stays null and no rebuild is ever deferred.
    if (auto* owner = static_cast<IParameterOwner*>(scene->qt_metacast("IParameterOwner")))
        m_pDocument = owner->GetCoreInstance();
    if (m_pManager)
        connect(m_pManager, &IAnimationManager::listChanged, this, &AnimationInfo::onAnimationListChanged);
    connect(scene, &IScene::keyframesChanged, this, &AnimationInfo::keyframeListChanged);
    if (m_pDocument) {
        // A failed load needs the deferred rebuild as much as a finished one, since the list may
        // have grown before the error.
        connect(m_pDocument, &ICoreInstance::sceneLoadingDone, this, [this] { onLoadingEnded(); });
        connect(m_pDocument, &ICoreInstance::sceneLoadingError, this, [this] { onLoadingEnded(); });
    }
    Rebuild(nullptr);
}

// QML lets go of the rows and the current map before their proxies go.
AnimationInfo::~AnimationInfo()
{
    m_publication.SetContext(nullptr, {});
    m_model.removeRows(0, m_model.rowCount());
}

void AnimationInfo::SetContext(QQmlContext* context, QObject* root)
{
    if (context == m_publication.GetContext())
        return;
    // The values stand in the order of the names given to m_publication: list, presenter, current
    // animation.
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(&m_model), QVariant::fromValue<QObject*>(this),
                                       ContextPublication::NullObject()});
    m_pRoot = context ? root : nullptr;
}

void AnimationInfo::SetCurrentAnimation(IAnimation* animation)
{
    if (animation == m_pCurrentAnimation)
        return;
    m_pCurrentAnimation = animation;
    PublishCurrentAnimation();
}

int AnimationInfo::GetCurrentAnimationIndex() const
{
    if (!m_pCurrentAnimation)
        return -1;
    const int count = GetAnimationCount();
    // Only addresses are compared and the current animation is never read, so the search also
    // works for one that no longer exists; it then gives -1.
    for (int i = 0; i < count; ++i) {
        if (m_pManager->GetAnimation(static_cast<size_t>(i)) == m_pCurrentAnimation)
            return i;
    }
    return -1;
}

QVariantList AnimationInfo::GetKeyframes() const
{
    return m_pScene ? m_pScene->GetAnimationKeyframes() : QVariantList();
}

void AnimationInfo::onAnimationListChanged(IAnimation* activeAnimation)
{
    RunGuarded([&] {
        // The load's worker is still extending the list: it is read once the load has ended.
        if (m_pDocument && m_pDocument->IsLoading()) {
            // Several requests during one load collapse into one: after a request for A and then
            // one for B, the end of the load runs a single Rebuild(B).
            m_bRebuildPending = true;
            m_pPendingActive = activeAnimation;
            return;
        }
        Rebuild(activeAnimation);
    });
}

void AnimationInfo::setAnimation(int index)
{
    RunGuarded([&] {
        if (!m_pManager)
            return;
        // With 5 animations, rows 0 to 4 are listed; 5 or -1 makes the current animation null, yet
        // the manager still receives the number as given.
        const bool listed = index >= 0 && index < GetAnimationCount();
        SetCurrentAnimation(listed ? m_pManager->GetAnimation(static_cast<size_t>(index)) : nullptr);
        m_pManager->SetActiveAnimation(index);
    });
}

void AnimationInfo::createAnimation()
{
    RunGuarded([this] {
        // On a later turn, after this call has returned: never while QML's call into the scene is under way.
        PostToThreadOf(this, [this] {
            // The posted call runs after the outer guard has been left, so it needs its own. The
            // manager is tested here rather than before posting because it may go in between.
            RunGuarded([this] {
                if (m_pManager)
                    m_pManager->AddAnimation();
            });
        });
    });
}

void AnimationInfo::deleteAnimation()
{
    RunGuarded([this] {
        // The listing check compares addresses, so the manager is only handed an animation that it
        // holds at this moment.
        if (m_pManager && IsListed(m_pCurrentAnimation))
            m_pManager->RemoveAnimation(m_pCurrentAnimation);
    });
}

bool AnimationInfo::canDropUrls(const QList<QUrl>& urls, int)
{
    bool can = false;
    RunGuarded([&] { can = HasListLink(urls, AnimationLink); });
    return can;
}

void AnimationInfo::dropUrls(const QList<QUrl>& urls, int index)
{
    RunGuarded([&] {
        if (!m_pManager)
            return;
        // Count and position are worked out anew for each link, because every move changes the
        // order that the next one starts from. A link to a row outside the list is skipped without
        // stopping the others.
        for (int row : LinkedRows(urls, AnimationLink)) {
            const int count = GetAnimationCount();
            if (row < 0 || row >= count)
                continue;
            // The current row is read again for each link: the move before made the moved animation current.
            const int position = ListDropPosition(index, count, GetCurrentAnimationIndex());
            if (position >= 0)
                m_pManager->MoveAnimation(m_pManager->GetAnimation(static_cast<size_t>(row)),
                                          static_cast<size_t>(position));
        }
    });
}

void AnimationInfo::Rebuild(IAnimation* activeAnimation)
{
    m_model.removeRows(0, m_model.rowCount());
    m_proxies.clear();
    const int count = GetAnimationCount();
    for (int i = 0; i < count; ++i) {
        // Proxy i, row i and the manager's animation i belong together; PublishCurrentAnimation
        // relies on this when it uses the current row as an index into m_proxies.
        m_proxies.push_back(std::make_unique<AnimationProxy>(m_pManager->GetAnimation(static_cast<size_t>(i))));
        // The model takes ownership of the item, and removeRows deletes it at the next rebuild.
        auto* item = new QStandardItem;
        item->setData(m_proxies.back()->GetMap(), AnimationRole);
        m_model.appendRow(item);
    }
    if (QQmlContext* context = m_publication.GetContext())
        context->setContextProperty(QStringLiteral("animationsList"), QVariant::fromValue<QObject*>(&m_model));
    // A pointer that a deferred request carried may be gone by now; only a listed one becomes current.
    IAnimation* active = IsListed(activeAnimation) ? activeAnimation : nullptr;
    // The published map of an unchanged current animation belonged to the proxies just replaced.
    if (active && active == m_pCurrentAnimation)
        PublishCurrentAnimation();
    else
        SetCurrentAnimation(active);
}

void AnimationInfo::PublishCurrentAnimation()
{
    // Without a root the change is only remembered in m_pCurrentAnimation: neither the context
    // property nor m_iCurrentIndex is updated.
    if (!m_pRoot)
        return;
    m_iCurrentIndex = GetCurrentAnimationIndex();
    if (QQmlContext* context = m_publication.GetContext()) {
        // The index comes from the manager's live list but the map from the last rebuild, and the
        // list can be longer while a rebuild is deferred. Index 3 with 3 proxies therefore
        // publishes the null object instead of reading past the end.
        const bool shown = m_iCurrentIndex >= 0 && static_cast<size_t>(m_iCurrentIndex) < m_proxies.size();
        context->setContextProperty(QStringLiteral("currentAnimation"),
                                    shown ? QVariant(m_proxies[static_cast<size_t>(m_iCurrentIndex)]->GetMap())
                                          : ContextPublication::NullObject());
    }
    // An untyped QML function takes and returns QVariant, hence the wrapped index and the unused
    // result.
    QVariant ignored;
    QMetaObject::invokeMethod(m_pRoot, "setAnimation", Q_RETURN_ARG(QVariant, ignored),
                              Q_ARG(QVariant, m_iCurrentIndex));
}

int AnimationInfo::GetAnimationCount() const
{
    return m_pManager ? static_cast<int>(m_pManager->GetAnimationCount()) : 0;
}

bool AnimationInfo::IsListed(IAnimation* animation) const
{
    if (!animation)
        return false;
    const int count = GetAnimationCount();
    for (int i = 0; i < count; ++i) {
        if (m_pManager->GetAnimation(static_cast<size_t>(i)) == animation)
            return true;
    }
    return false;
}

void AnimationInfo::onLoadingEnded()
{
    // The instance may report the end before its loading flag clears: the flag is not asked again.
    RunGuarded([this] {
        // The flag is cleared before the rebuild, so a further end signal finds nothing to do. The
        // pending pointer may be stale by now, which is acceptable because Rebuild looks it up in
        // the list before using it.
        if (!std::exchange(m_bRebuildPending, false))
            return;
        Rebuild(std::exchange(m_pPendingActive, nullptr));
    });
}
