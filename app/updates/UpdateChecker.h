#pragma once

#include "NetworkRequest.h"
#include "UpdateCheckerPresenter.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <memory>

class IUpdateCheckerBridge;

// Decides when to ask the maker's service for a newer version and reads its answer into the presenter. The
// program's first check is automatic: Start() makes it 1000 ms later unless the bridge says the automatic check is
// disabled or QML has already taken the presenter, whose popup then checks itself. A found update is announced by
// updateFound() unless the user turned that off or chose "Later" less than a week ago. GUI thread.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr int StartDelayMs = 1000;

    explicit UpdateChecker(std::shared_ptr<IUpdateCheckerBridge> bridge);
    ~UpdateChecker() override;

    void Start();
    // Also ends the automatic check of this process: once QML holds the presenter, checks start from there.
    UpdateCheckerPresenter* GetPresenter();
    const NetworkRequest& GetRequest() const { return m_request; }

signals:
    void updateFound();

private:
    void onCheckRequested();
    void onStartupTimer();
    void SendRequest();
    void onReply(const QVariantMap& map);
    void NotifyIfDue();
    void onDoLater();
    void Fail(const QString& cause);

    QString m_sName;
    QString m_sVersion;
    std::shared_ptr<UpdateCheckerPresenter> m_pPresenter;
    NetworkRequest m_request;
    std::shared_ptr<IUpdateCheckerBridge> m_pBridge;
    QTimer m_startTimer;
    bool m_bStarted = false;
};
