#pragma once

#include "ScriptedHttpServer.h"
#include "TestBridge.h"
#include "UpdateChecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

// A network exchange between two objects of this thread ends well within this.
constexpr int ExchangeTimeoutMs = 20000;

// The service's answer for a version, with a build date and a page.
inline QByteArray UpdateAnswer(const QString& version, const QJsonObject& extra = {})
{
    QJsonObject answer{{"version", version}, {"build-date", "2026-01-01"}, {"url", "https://www.mivo.example/3"}};
    for (auto entry = extra.begin(); entry != extra.end(); ++entry)
        answer.insert(entry.key(), entry.value());
    return QJsonDocument(answer).toJson();
}

// A checker on a test bridge whose server is the scripted one.
struct sCheckerFixture
{
    sCheckerFixture() : bridge(std::make_shared<TestBridge>()) { listening = server.Listen(); }

    UpdateChecker& Checker()
    {
        if (!checker) {
            bridge->server = server.Url();
            checker = std::make_unique<UpdateChecker>(bridge);
        }
        return *checker;
    }
    UpdateCheckerPresenter& Presenter() { return *Checker().GetPresenter(); }
    // Starts a check from the presenter and waits until its status settles; false when it did not.
    bool Check()
    {
        QSignalSpy changed(&Presenter(), &UpdateCheckerPresenter::statusChanged);
        Presenter().startChecking();
        return WaitUntilSettled(changed);
    }
    bool WaitUntilSettled(QSignalSpy& changed)
    {
        while (Presenter().getStatus() == QLatin1String("checking") || Presenter().getStatus().isEmpty()) {
            if (!changed.wait(ExchangeTimeoutMs))
                return false;
        }
        return true;
    }

    ScriptedHttpServer server;
    bool listening = false;
    std::shared_ptr<TestBridge> bridge;
    std::unique_ptr<UpdateChecker> checker;
};
