#pragma once

#include "ContextPublication.h"

#include <QObject>
#include <QStandardItemModel>

class IScene;
class QQmlContext;

// Stand-in of the animations panel's presenter: publishes an empty list model as "animationsList", itself as
// "animationPresenter" and a null object as "currentAnimation" (no animation is chosen).
class AnimationInfo : public QObject
{
    Q_OBJECT

public:
    explicit AnimationInfo(IScene* scene);

    // Moves the publication to the context (null: the names become null objects on the context used before).
    void SetContext(QQmlContext* context, QObject* root);

private:
    QStandardItemModel m_animations;
    ContextPublication m_publication{{"animationsList", "animationPresenter", "currentAnimation"}};
};
