/*
 * Checks the checker's start rules with one executable in two parts. The test starts this program
 * again for each row of the probe table, and the child looks its name up and runs that one probe
 * against its own fixture. A probe returns 1 at its first failed check and 0 at its end; the
 * parent expects 0 as the exit code and shows the child's standard error otherwise. Probes call
 * Start() and GetPresenter() in a deliberate order, because taking the presenter ends the
 * automatic check.
 */
#include "StartRulesProbes.h"
#include "UpdatesTestSupport.h"

#include "ProgramHarness.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Fails the probe with the message on standard error.
#define PROBE_CHECK(condition, message)                                                                                \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::cerr << "probe check failed: " << #condition << ": " << (message) << std::endl;                       \
            return 1;                                                                                                  \
        }                                                                                                              \
    } while (false)

// Serves as the failure message of the count checks, showing what the server really received.
std::string Requests(const ScriptedHttpServer& server)
{
    return server.RequestLines().join('\n').toStdString();
}

// The timer is private to the checker, so it is looked up among the checker's QObject children.
// This works only while the timer has the checker as its parent; otherwise the result is null.
QTimer* StartTimer(UpdateChecker& checker)
{
    return checker.findChild<QTimer*>();
}

// Start() sends once, from a single-shot timer of 1000 ms.
int StartSendsOnce(sCheckerFixture& fixture)
{
    UpdateChecker& checker = fixture.Checker();
    checker.Start();
    QTimer* timer = StartTimer(checker);
    PROBE_CHECK(timer && timer->isSingleShot() && timer->interval() == 1000, "no single-shot timer of 1000 ms");
    // The timer can fire only while an event loop runs, and the first one after Start() is in
    // wait() below, so a spy made here misses nothing.
    QSignalSpy received(&fixture.server, &ScriptedHttpServer::requestReceived);
    PROBE_CHECK(received.wait(ExchangeTimeoutMs), "no request");
    // The presenter is taken only now that the request has arrived. Taken before the timer fired,
    // it would end the automatic check and nothing would be sent.
    QSignalSpy changed(checker.GetPresenter(), &UpdateCheckerPresenter::statusChanged);
    PROBE_CHECK(fixture.WaitUntilSettled(changed), "no answer");
    PROBE_CHECK(fixture.server.RequestLines().size() == 1, Requests(fixture.server));
    return 0;
}

// Once QML holds the presenter, the timer sends nothing.
int PresenterTakenFirst(sCheckerFixture& fixture)
{
    UpdateChecker& checker = fixture.Checker();
    checker.Start();
    checker.GetPresenter();
    // The timer is still expected to fire; it is the checker's slot that must hold back. Waiting
    // for the timeout gives that slot its chance before the checks below.
    QSignalSpy fired(StartTimer(checker), &QTimer::timeout);
    PROBE_CHECK(fired.wait(ExchangeTimeoutMs), "the timer did not fire");
    // A request sent a moment ago might not have reached the server yet, so the busy flag is
    // checked as well as the server's list.
    PROBE_CHECK(!checker.GetRequest().IsBusy(), "a request was sent");
    PROBE_CHECK(fixture.server.RequestLines().isEmpty(), Requests(fixture.server));
    return 0;
}

// Switched off, the start-up timer sends nothing.
int DisabledStart(sCheckerFixture& fixture)
{
    fixture.bridge->disabled = true;
    UpdateChecker& checker = fixture.Checker();
    // The presenter is not taken in this probe, so the disabled setting alone has to stop the
    // request.
    checker.Start();
    QSignalSpy fired(StartTimer(checker), &QTimer::timeout);
    PROBE_CHECK(fired.wait(ExchangeTimeoutMs), "the timer did not fire");
    PROBE_CHECK(!checker.GetRequest().IsBusy(), "a request was sent");
    return 0;
}

// Switched off, the popup's check as the main view loads sends nothing; the user's checks after Start() do.
int DisabledCheckBeforeStart(sCheckerFixture& fixture)
{
    fixture.bridge->disabled = true;
    UpdateChecker& checker = fixture.Checker();
    UpdateCheckerPresenter* presenter = checker.GetPresenter();
    presenter->startChecking();
    PROBE_CHECK(!checker.GetRequest().IsBusy(), "the check before Start() was sent");
    // startChecking() has just set "checking"; a refused check must put the status back, or the
    // popup would wait for an answer that never comes.
    PROBE_CHECK(presenter->getStatus() == "unknown", presenter->getStatus().toStdString());
    checker.Start();
    QSignalSpy received(&fixture.server, &ScriptedHttpServer::requestReceived);
    // The setting is still on, so Start() is what lets this check through. The timer cannot be the
    // sender, as the presenter has been taken.
    presenter->startChecking();
    PROBE_CHECK(received.wait(ExchangeTimeoutMs), "the check after Start() sent nothing");
    return 0;
}

// The parent takes the child's argument from this table and the child finds its function in it, so
// a new row is run without further code.
const struct
{
    const char* name;
    int (*run)(sCheckerFixture&);
} Probes[] = {
    {"start-sends-once", StartSendsOnce},
    {"presenter-taken-first", PresenterTakenFirst},
    {"disabled-start", DisabledStart},
    {"disabled-check-before-start", DisabledCheckBeforeStart},
};

} // namespace

int RunStartRulesProbe(const QString& name)
{
    for (const auto& probe : Probes) {
        if (name == QLatin1String(probe.name)) {
            sCheckerFixture fixture;
            fixture.server.AnswerBody("/updates", UpdateAnswer("3.0.0"));
            PROBE_CHECK(fixture.listening, "the server does not listen");
            return probe.run(fixture);
        }
    }
    std::cerr << "no probe " << name.toStdString() << std::endl;
    // 2 tells an unknown name from a rule that failed, which gives 1.
    return 2;
}

// The automatic check is one per process, so each rule runs in a fresh child of this program.
TEST(StartRulesTest, EachRuleHoldsInAFreshProcess)
{
    ProgramHarness harness;
    ASSERT_TRUE(harness.IsValid());
    for (const auto& probe : Probes) {
        SCOPED_TRACE(probe.name);
        const sProgramRun run =
            harness.Run(QCoreApplication::applicationFilePath(), {StartRulesProbeArgument, probe.name}, ChildOffscreen);
        EXPECT_FALSE(run.crashed || run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    }
}
