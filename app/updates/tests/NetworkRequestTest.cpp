/*
 * Runs NetworkRequest against a scripted HTTP server on this machine. A test scripts the answers
 * by path, sends one request and waits for its reply signal, then compares the map's error or
 * version with the requests the server recorded. Comparing both sides shows not only which error
 * came back but also which addresses were really asked for. The redirect rule is also called
 * directly, since its https rows need no server.
 */
#include "UpdatesTestSupport.h"

#include <QHostInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Sends one request from the server's "/updates" and waits for its answer; the map, or "no reply" as its error.
QVariantMap Exchange(ScriptedHttpServer& server, int transferTimeoutMs = 30000)
{
    NetworkRequest request(server.Url(), transferTimeoutMs);
    // The spy has to exist before Get(), or an early reply would be missed and the wait would end
    // in "no reply".
    QSignalSpy replied(&request, &NetworkRequest::reply);
    request.Get("Mivo", "3.0.0", false, QString());
    if (!replied.wait(ExchangeTimeoutMs))
        return {{"error", "no reply"}};
    // The request must be idle again once its reply has been delivered.
    EXPECT_FALSE(request.IsBusy());
    return replied.first().first().toMap();
}

QString ErrorOf(const QVariantMap& map)
{
    return map.value("error").toString();
}

} // namespace

TEST(NetworkRequestTest, ASilentServerEndsInATimeOutError)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listen());
    server.StaySilent("/updates");
    // The 200 ms transfer limit replaces the default of 30000, so the silence ends quickly and as
    // the request's own error, not as "no reply".
    const QString error = ErrorOf(Exchange(server, 200));
    EXPECT_TRUE(error.startsWith("Error code: ")) << error.toStdString();
    // One recorded line shows that a timed-out request is not sent again.
    EXPECT_EQ(server.RequestLines().size(), 1);
}

TEST(NetworkRequestTest, ARedirectCycleEndsAtTheSecondArrival)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listen());
    server.Redirect("/updates", server.Url("/b").toString());
    server.Redirect("/b", server.Url("/updates").toString());
    const QString error = ErrorOf(Exchange(server));
    // The start page is asked for twice. The cycle is caught when its second answer points to "/b"
    // again, a target already followed, so "/b" appears once here and is the address named in the
    // error.
    EXPECT_EQ(server.RequestPaths(), QStringList({"/updates", "/b", "/updates"}));
    // The first letter is U+0421, a Cyrillic capital that looks like a Latin C. Typing a Latin C
    // here would make the comparison fail.
    EXPECT_EQ(error, QString(QChar(0x0421)) + "yclic redirection to: " + server.Url("/b").toString());
}

TEST(NetworkRequestTest, TheEleventhRedirectIsNotFollowed)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listen());
    server.Redirect("/updates", server.Url("/r1").toString());
    // "/r1" to "/r10" each point to the next, which with "/updates" makes 11 redirects. Ten are
    // followed, giving 11 requests with "/r10" as the last; "/r11" is named in the error but not
    // asked for.
    for (int index = 1; index <= 10; ++index)
        server.Redirect(QString("/r%1").arg(index), server.Url(QString("/r%1").arg(index + 1)).toString());
    const QString error = ErrorOf(Exchange(server));
    EXPECT_EQ(error, "Too many redirections to: " + server.Url("/r11").toString());
    EXPECT_EQ(server.RequestLines().size(), 11);
    EXPECT_EQ(server.RequestPaths().last(), "/r10");
}

TEST(NetworkRequestTest, ARelativeLocationIsResolvedAgainstTheReply)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listen());
    // Without a leading slash the target is taken relative to the folder of "/updates", which is
    // the root, and so becomes "/answers/latest".
    server.Redirect("/updates", "answers/latest");
    server.AnswerBody("/answers/latest", UpdateAnswer("3.0.1"));
    const QVariantMap map = Exchange(server);
    EXPECT_EQ(map.value("version").toString(), "3.0.1") << ErrorOf(map).toStdString();
    EXPECT_EQ(server.RequestPaths(), QStringList({"/updates", "/answers/latest"}));
}

TEST(NetworkRequestTest, RedirectsGoOnlyToWebPagesAndNeverDownToHttp)
{
    struct sRow
    {
        const char* from;
        const char* to;
        bool allowed;
    };
    // Between web pages only the step from https down to http is refused; http to http stays
    // allowed. The host changes in the web rows, so another host alone is no reason to refuse.
    const sRow rows[] = {
        {"http://a.example/updates", "https://b.example/x", true},
        {"http://a.example/updates", "http://b.example/x", true},
        {"https://a.example/updates", "https://b.example/x", true},
        {"https://a.example/updates", "http://b.example/x", false},
        {"http://a.example/updates", "ftp://b.example/x", false},
        {"http://a.example/updates", "file:///etc/passwd", false},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " -> " + row.to);
        EXPECT_EQ(NetworkRequest::IsAllowedRedirect(QUrl(row.from), QUrl(row.to)), row.allowed);
    }

    // Through the exchange: the insecure target is named and never asked for.
    for (const char* target : {"ftp://127.0.0.1/x", "file:///etc/passwd"}) {
        SCOPED_TRACE(target);
        ScriptedHttpServer server;
        ASSERT_TRUE(server.Listen());
        server.Redirect("/updates", target);
        EXPECT_EQ(ErrorOf(Exchange(server)), QString("Insecure redirection to: ") + target);
        EXPECT_EQ(server.RequestLines().size(), 1);
    }
}

TEST(NetworkRequestTest, TheQueryNamesProductVersionHostAndSystemInOrder)
{
    struct sRow
    {
        const char* name;
        bool includeBetas;
        QString extras;
        QStringList keys;
    };
    const sRow rows[] = {
        {"plain", false, "", {"product", "current", "host", "os"}},
        {"betas and extras",
         true,
         QString::fromUtf8("a b/\xC3\xBC&c=d"),
         {"product", "current", "host", "os", "beta", "extras"}},
    };
    // An architecture such as "x86_64" or "arm64" gives "64", while "i386" gives "32".
    const QString bits = QSysInfo::currentCpuArchitecture().contains("64") ? "64" : "32";
    // Accepts unreserved characters and percent escapes with upper-case digits, so a raw blank,
    // slash or plus sign in a value fails.
    const QRegularExpression encoded("^([A-Za-z0-9._~-]|%[0-9A-F]{2})*$");
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        ASSERT_TRUE(server.Listen());
        server.AnswerBody("/updates", UpdateAnswer("3.0.0"));
        // Made here and not through Exchange(), which sends neither betas nor extras.
        NetworkRequest request(server.Url());
        QSignalSpy replied(&request, &NetworkRequest::reply);
        request.Get("Mivo", "3.0.0", row.includeBetas, row.extras);
        ASSERT_TRUE(replied.wait(ExchangeTimeoutMs));
        ASSERT_EQ(server.RequestLines().size(), 1);

        // A request line is method, target and protocol separated by blanks, so section 1 is the
        // target.
        const QString target = server.RequestLines().first().section(' ', 1, 1);
        EXPECT_EQ(target.section('?', 0, 0), "/updates");
        // The extras contain "&c=d" themselves. Were they sent unescaped, this split would yield
        // an additional key "c" and the key list below would differ.
        const QStringList items = target.section('?', 1).split('&');
        QStringList keys;
        QMap<QString, QString> values;
        for (const QString& item : items) {
            keys.append(item.section('=', 0, 0));
            const QString value = item.section('=', 1);
            EXPECT_TRUE(encoded.match(value).hasMatch()) << item.toStdString();
            values.insert(keys.last(), QUrl::fromPercentEncoding(value.toLatin1()));
        }
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(values.value("product"), "Mivo");
        EXPECT_EQ(values.value("current"), "3.0.0");
        EXPECT_EQ(values.value("host"), QHostInfo::localHostName());
        // The expected text begins with "Linux", so this row check holds on that system only.
        EXPECT_EQ(values.value("os"), "Linux " + QSysInfo::prettyProductName() + " (" + bits + " bit)");
        // An absent key reads as an empty string here; that it is really absent is shown by the
        // comparison of the key lists.
        EXPECT_EQ(values.value("beta"), row.includeBetas ? "1" : "");
        EXPECT_EQ(values.value("extras"), row.extras);
    }
}
