#pragma once

#include "ToolProxy.h"

#include "IScene.h"

#include <QPointer>

// Stand-in of the start-up animations window's presenter: "startupAnimationsPresenter", over the scene's own list
// (snapshot -1) or a snapshot's.
class StartupAnimationsProxy : public ToolProxy
{
    Q_OBJECT

public:
    StartupAnimationsProxy(IScene* scene, int snapshot, QQmlContext* context)
        : ToolProxy({QStringLiteral("startupAnimationsPresenter")}), m_pScene(scene), m_iSnapshot(snapshot)
    {
        Publish(context);
    }

    IScene* GetScene() const { return m_pScene; }
    int GetSnapshot() const { return m_iSnapshot; }

private:
    QPointer<IScene> m_pScene;
    int m_iSnapshot;
};
