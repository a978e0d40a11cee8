#pragma once

#include "ContextPublication.h"
// The slot takes the animation pointer as a registered meta-type.
#include "IAnimation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStandardItemModel>
#include <QUrl>
#include <QVariantList>

#include <memory>
#include <vector>

class AnimationProxy;
class IAnimationManager;
class ICoreInstance;
class IScene;
class QQmlContext;

// The animations panel's and the timeline's presenter, one per document: the document's animations as a list model
// ("animationsList", one row per animation whose role 257 "animation" holds its parameter map), the current
// animation's map ("currentAnimation") and itself ("animationPresenter"), published while its tab is current. The
// root's "setAnimation" is told the current row. While a load or import of the document runs, its worker extends
// the list: a rebuild asked for then waits for the load's end. GUI thread.
class AnimationInfo : public QObject
{
    Q_OBJECT
    // The scene's keyframe times of the active animation, read afresh at every read.
    Q_PROPERTY(QVariantList keyframes READ GetKeyframes NOTIFY keyframeListChanged)

public:
    static constexpr int AnimationRole = Qt::UserRole + 1;

    // Lists the animations at once, with none current; the shell makes it once the document's first load has ended.
    // A null scene gives no rows.
    explicit AnimationInfo(IScene* scene);
    ~AnimationInfo() override;

    AnimationInfo(const AnimationInfo&) = delete;
    AnimationInfo& operator=(const AnimationInfo&) = delete;

    // Nothing for the context used now. Otherwise the names become null objects on the context used before, and the
    // new one (none for null) gets the list, the presenter and a null current animation.
    void SetContext(QQmlContext* context, QObject* root);

    // Nothing when the animation is current already; otherwise it becomes current and, with a root, is published and
    // its row sent to the root's "setAnimation" (-1 when it is null or not listed).
    void SetCurrentAnimation(IAnimation* animation);
    // Only to compare with: the manager owns it.
    IAnimation* GetCurrentAnimation() const { return m_pCurrentAnimation; }
    // The current animation's row, -1 without one.
    int GetCurrentAnimationIndex() const;
    QStandardItemModel* GetModel() { return &m_model; }
    QVariantList GetKeyframes() const;

signals:
    void keyframeListChanged();

public slots:
    // Lists the animations anew and makes the one given current (null: none).
    void onAnimationListChanged(IAnimation* activeAnimation);

public:
    // A row out of range leaves none current; the manager's active animation is set to the row in any case.
    Q_INVOKABLE void setAnimation(int index);
    // Adds "Animation N" as one undo step on a later turn of the event loop; the list's change makes it current.
    Q_INVOKABLE void createAnimation();
    // Removes the current animation as one undo step; nothing without one.
    Q_INVOKABLE void deleteAnimation();
    // True when a URL is a "mivo://animation/" link; the index is not used.
    Q_INVOKABLE bool canDropUrls(const QList<QUrl>& urls, int index);
    // Moves each linked animation before the row at the index, one undo step each.
    Q_INVOKABLE void dropUrls(const QList<QUrl>& urls, int index);

private:
    void Rebuild(IAnimation* activeAnimation);
    void PublishCurrentAnimation();
    int GetAnimationCount() const;
    bool IsListed(IAnimation* animation) const;
    void onLoadingEnded();

    QPointer<IScene> m_pScene;
    QPointer<IAnimationManager> m_pManager;
    QPointer<ICoreInstance> m_pDocument;
    // Owned by the manager: only compared with the listed ones.
    IAnimation* m_pCurrentAnimation = nullptr;
    int m_iCurrentIndex = -1;
    QPointer<QObject> m_pRoot;
    // The rows QML reads point at the proxies: the model is cleared before they go.
    std::vector<std::unique_ptr<AnimationProxy>> m_proxies;
    QStandardItemModel m_model;
    ContextPublication m_publication{{"animationsList", "animationPresenter", "currentAnimation"}};
    // A rebuild asked for while a load ran, with the animation its last request named (compared only).
    bool m_bRebuildPending = false;
    IAnimation* m_pPendingActive = nullptr;
};
