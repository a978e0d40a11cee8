/*
 * Drives the checker through whole checks: a test sets the bridge's fields and the server's
 * answer, runs a check through the fixture, then compares the presenter's state, the logged errors
 * and the signals. Table tests build a new fixture for each row, so dates, errors and request
 * counts do not carry over. The version parser, the popup notice and the presenter's signals are
 * tested here too, the parser and the presenter without a server.
 */
#include "UpdateNotice.h"
#include "UpdatesTestSupport.h"
#include "VersionChecker.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// The user gets this one text whatever went wrong; the cause goes to the bridge's ReportError().
const QString FailureText =
    QStringLiteral("Mivo failed to check for updates.\nTry again later or see logs for more information.");

} // namespace

TEST(VersionCheckerTest, ParsesTheFirstThreePartsOnly)
{
    EXPECT_EQ(VersionChecker::parse_version("3.1.2.7"), (std::array<int, 3>{3, 1, 2}));
    // Blanks around the whole text are trimmed before it is split. A blank inside, as in "3. 1" in
    // the next test, is refused.
    EXPECT_EQ(VersionChecker::parse_version(" 3.1 "), (std::array<int, 3>{3, 1, 0}));
    EXPECT_THROW(VersionChecker::parse_version("3.x"), std::runtime_error);
}

// Empty parts count as malformed too: "3.1.2." splits into four parts with an empty last one, and
// "" gives a single empty part.
TEST(VersionCheckerTest, RefusesAnyPartThatIsNotPlainDigits)
{
    // The server's text reaches the popup only when it parses.
    const char* const malformed[] = {
        "9.9.9.<img src='http://127.0.0.1:1/x'>", "3.1.2.x", "3.1.2.", "3..1", "+3.1", "3.-1", "3. 1", "",
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_THROW(VersionChecker::parse_version(text), std::runtime_error);
    }
}

TEST(UpdateCheckerTest, AnswersGiveTheStatusByVersion)
{
    struct sRow
    {
        const char* name;
        const char* running;
        const char* answered;
        int beta;
        const char* status;
        // Empty when no update is expected; the link must then be empty as well.
        const char* versionNew;
    };
    // Parts are compared from the left and the first difference decides. 2.9.9 is older than 3.0.0
    // because 2 is less than 3, and "3.1" reads as 3, 1, 0, which beats 3, 0, 5 at the second
    // part.
    const sRow rows[] = {
        {"same", "3.0.0", "3.0.0", 0, "none", ""},
        {"patch newer", "3.0.0", "3.0.1", 0, "free", "3.0.1"},
        {"older", "3.0.0", "2.9.9", 0, "none", ""},
        {"minor newer with fewer parts", "3.0.5", "3.1", 0, "free", "3.1"},
        {"beta", "3.0.0", "3.0.1", 1, "free", "3.0.1 (beta)"},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        sCheckerFixture fixture;
        ASSERT_TRUE(fixture.listening);
        fixture.bridge->version = row.running;
        fixture.server.AnswerBody("/updates", UpdateAnswer(row.answered, {{"beta", row.beta}}));
        ASSERT_TRUE(fixture.Check());
        UpdateCheckerPresenter& presenter = fixture.Presenter();
        EXPECT_EQ(presenter.getStatus(), row.status);
        EXPECT_EQ(presenter.getVersionNew(), row.versionNew);
        EXPECT_EQ(presenter.getUrlUpdate(), QString(row.versionNew).isEmpty() ? "" : "https://www.mivo.example/3");
        EXPECT_EQ(presenter.getError(), "");
        EXPECT_TRUE(fixture.bridge->errors.isEmpty()) << fixture.bridge->errors.join('\n').toStdString();
    }
}

TEST(UpdateCheckerTest, EveryFailureEndsInErrorWithOneLoggedCause)
{
    struct sRow
    {
        const char* name;
        QByteArray body;
        // The HTTP status the server answers with, not the presenter's status.
        int status;
        // The whole log line, or its beginning when the rest is Qt's text.
        QString logged;
        bool prefixOnly;
    };
    const QString page = QStringLiteral("http://127.0.0.1/page");
    // An incomplete answer is logged with its three values, so a blank one shows what was absent.
    // The file link has all three and is still refused. Code 401 is Qt's
    // QNetworkReply::InternalServerError, its number for the HTTP status 500. In the last row the
    // blanks before the answer are valid JSON, so only the size can be the reason for the error.
    const sRow rows[] = {
        {"unparsable version", UpdateAnswer("3.x"), 200,
         "Error checking for updates: Update checker failed: VersionChecker::parse_version(): can't parse version "
         "into number",
         false},
        {"markup after the counted parts", UpdateAnswer("9.9.9.<img src='http://127.0.0.1:1/x'>"), 200,
         "Error checking for updates: Update checker failed: VersionChecker::parse_version(): can't parse version "
         "into number",
         false},
        {"error entry", R"({"error": " down "})", 200, "Error checking for updates: down", false},
        {"no build date", QJsonDocument(QJsonObject{{"version", "3.0.1"}, {"url", page}}).toJson(), 200,
         "Error checking for updates: version = 3.0.1, date = , url = " + page, false},
        {"not JSON", "<html>", 200, "Error checking for updates: version = , date = , url = ", false},
        {"file link", UpdateAnswer("3.0.1", {{"url", "file:///etc/passwd"}}), 200,
         "Error checking for updates: version = 3.0.1, date = 2026-01-01, url = file:///etc/passwd", false},
        {"server error", UpdateAnswer("3.0.1"), 500,
         "Error checking for updates: Error code: 401, error message: ", true},
        {"too large", QByteArray(NetworkRequest::MaxReplyBytes + 1, ' ') + UpdateAnswer("3.0.1"), 200,
         "Error checking for updates: Reply too large (more than 65536 bytes)", false},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        sCheckerFixture fixture;
        ASSERT_TRUE(fixture.listening);
        fixture.server.AnswerBody("/updates", row.body, row.status);
        ASSERT_TRUE(fixture.Check());
        EXPECT_EQ(fixture.Presenter().getStatus(), "error");
        EXPECT_EQ(fixture.Presenter().getError(), FailureText);
        // Stops this test at a wrong count, because first() below needs a non-empty list.
        ASSERT_EQ(fixture.bridge->errors.size(), 1);
        const QString logged = fixture.bridge->errors.first();
        if (row.prefixOnly) {
            EXPECT_TRUE(logged.startsWith(row.logged)) << logged.toStdString();
            // Something must follow the prefix, so an empty message from Qt would fail here.
            EXPECT_GT(logged.size(), row.logged.size()) << "no error message";
        } else {
            EXPECT_EQ(logged, row.logged);
        }
    }
}

TEST(UpdateCheckerTest, ASecondStartWhileARequestRunsSendsNothingNew)
{
    sCheckerFixture fixture;
    ASSERT_TRUE(fixture.listening);
    fixture.server.AnswerBody("/updates", UpdateAnswer("3.0.1"));
    UpdateCheckerPresenter& presenter = fixture.Presenter();
    QSignalSpy changed(&presenter, &UpdateCheckerPresenter::statusChanged);
    presenter.startChecking();
    // No event loop runs between the two startChecking() calls, so the first request cannot have
    // finished before the second call.
    ASSERT_TRUE(fixture.Checker().GetRequest().IsBusy());
    presenter.startChecking();
    // The second call must leave the running check's status alone, and the answer to the first
    // request still has to settle it below.
    EXPECT_EQ(presenter.getStatus(), "checking");
    ASSERT_TRUE(fixture.WaitUntilSettled(changed));
    EXPECT_EQ(presenter.getStatus(), "free");
    EXPECT_EQ(fixture.server.RequestLines().size(), 1) << fixture.server.RequestLines().join('\n').toStdString();
}

TEST(UpdateCheckerTest, AFoundUpdateRemindsAtMostOnceAWeek)
{
    struct sRow
    {
        const char* name;
        bool checkForUpdates;
        QDate lastUpdateChecked;
        int reminders;
    };
    const QDate today = QDate::currentDate();
    // The limit lies between the last two rows: after 7 days the reminder is due again, after 6 it
    // is not. A null date means "Later" was never chosen.
    const sRow rows[] = {
        {"reminders off", false, QDate(), 0},
        {"never postponed", true, QDate(), 1},
        {"postponed 7 days ago", true, today.addDays(-7), 1},
        {"postponed 6 days ago", true, today.addDays(-6), 0},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        sCheckerFixture fixture;
        ASSERT_TRUE(fixture.listening);
        fixture.bridge->checkForUpdates = row.checkForUpdates;
        fixture.bridge->lastUpdateChecked = row.lastUpdateChecked;
        fixture.server.AnswerBody("/updates", UpdateAnswer("3.0.1"));
        QSignalSpy found(&fixture.Checker(), &UpdateChecker::updateFound);
        ASSERT_TRUE(fixture.Check());
        // The status is "free" in each row, since the settings hold back only the updateFound()
        // signal and not the result.
        EXPECT_EQ(fixture.Presenter().getStatus(), "free");
        EXPECT_EQ(found.count(), row.reminders);
    }
}

TEST(UpdateCheckerTest, LaterStoresTodayAndClosesQuietly)
{
    sCheckerFixture fixture;
    ASSERT_TRUE(fixture.listening);
    fixture.server.AnswerBody("/updates", UpdateAnswer("3.0.1"));
    ASSERT_TRUE(fixture.Check());
    UpdateCheckerPresenter& presenter = fixture.Presenter();
    // Both spies are made after the check, so they count only what later() causes.
    QSignalSpy closed(&presenter, &UpdateCheckerPresenter::closed);
    QSignalSpy changed(&presenter, &UpdateCheckerPresenter::statusChanged);
    presenter.later();
    EXPECT_EQ(fixture.bridge->lastUpdateChecked, QDate::currentDate());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(presenter.getStatus(), "unknown");
    // The status went from "free" to "unknown" without a signal, because closing writes the field
    // directly instead of using setStatus().
    EXPECT_EQ(changed.count(), 0);
}

TEST(UpdateCheckerTest, TheNoticeOpensThePopupOncePerRun)
{
    sCheckerFixture fixture;
    ASSERT_TRUE(fixture.listening);
    fixture.server.AnswerBody("/updates", UpdateAnswer("3.0.1"));
    int opened = 0;
    UpdateNotice notice([&opened] { ++opened; });
    QObject::connect(&fixture.Checker(), &UpdateChecker::updateFound, [&notice] { notice.Show(); });
    QSignalSpy found(&fixture.Checker(), &UpdateChecker::updateFound);
    ASSERT_TRUE(fixture.Check());
    // Unlike later(), close() stores no date, so the second check announces its find again. That
    // gives two signals, of which the notice lets only the first open the popup.
    fixture.Presenter().close();
    ASSERT_TRUE(fixture.Check());
    EXPECT_EQ(found.count(), 2);
    EXPECT_EQ(opened, 1);
}

TEST(UpdateCheckerTest, ThePresenterEmitsOnlyChanges)
{
    UpdateCheckerPresenter presenter("Mivo", "3.0.0");
    QSignalSpy error(&presenter, &UpdateCheckerPresenter::errorChanged);
    QSignalSpy version(&presenter, &UpdateCheckerPresenter::versionChanged);
    QSignalSpy url(&presenter, &UpdateCheckerPresenter::urlChanged);
    QSignalSpy checkRequested(&presenter, &UpdateCheckerPresenter::checkForUpdates);
    // The error is empty from the start, and startChecking() below clears it again, so neither
    // call may emit errorChanged().
    presenter.setError("");
    presenter.setVersionNew("3.0.1");
    presenter.setVersionNew("3.0.1");
    presenter.setUrlUpdate("https://a");
    presenter.setUrlUpdate("https://a");
    presenter.startChecking();
    EXPECT_EQ(error.count(), 0);
    EXPECT_EQ(version.count(), 1);
    EXPECT_EQ(url.count(), 1);
    EXPECT_EQ(checkRequested.count(), 1);
    // No checker is connected to this presenter, so nothing moves the status on from "checking".
    EXPECT_EQ(presenter.getStatus(), "checking");
}

TEST(UpdateCheckerTest, ABetaBuildShowsItsVersionAsBeta)
{
    auto bridge = std::make_shared<TestBridge>();
    // Set before the checker is built, since the presenter keeps the running version in a const
    // member that cannot follow a later change.
    bridge->beta = true;
    UpdateChecker checker(bridge);
    EXPECT_EQ(checker.GetPresenter()->getVersionCurrent(), "3.0.0 (beta)");
    EXPECT_EQ(checker.GetPresenter()->getAppName(), "Mivo");
}
