/*
 * Checks the text, level and context with which the loggers reach Qt's message handler. The
 * fixture swaps in a handler that appends each message to one file-wide list; a test streams
 * something, lets the logger be destroyed and then reads the list. Qt takes the handler as a plain
 * function pointer, so the list can't be a fixture member. What may be streamed or copied is
 * settled at compile time by the assertions at the end.
 */
#include "Loggers.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

namespace {

struct Line
{
    QtMsgType type;
    QString text;
    int contextVersion;
    int contextLine;
    // True only when file, function and category are all null.
    bool contextNull;
};

std::vector<Line> g_lines;

void Record(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_lines.push_back({type, text, context.version, context.line,
                       !context.file && !context.function && !context.category});
}

// Installs the recording handler for one test and restores the previous one afterwards.
class LoggersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list outlives each test, so it is emptied before the handler can add to it.
        g_lines.clear();
        m_previous = qInstallMessageHandler(Record);
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous = nullptr;
};

// False unless the specialization below fits, which needs the << expression on a const logger to
// compile.
template <typename Logger, typename Value, typename = void>
struct CanStream : std::false_type
{
};
template <typename Logger, typename Value>
struct CanStream<Logger, Value, std::void_t<decltype(std::declval<const Logger&>() << std::declval<Value>())>>
    : std::true_type
{
};

} // namespace

TEST_F(LoggersTest, PiecesAreJoinedBySingleSpaces)
{
    struct Row
    {
        const char* name;
        std::vector<QString> pieces;
        QString expected;
    };
    // A separator is expected only once the line has text: "a", "", "b" gives "a", then "a ", then
    // "a  b", while a leading "" leaves the line empty and "b" gets none. After a NUL even the
    // later piece "e" is lost.
    const std::vector<Row> rows = {
        {"emptyPieceKeepsItsSeparator", {"a", "", "b"}, "a  b"},
        {"leadingEmptyPieceAddsNothing", {"", "b"}, "b"},
        {"nothingStreamed", {}, ""},
        {"accentedText", {QString::fromUtf8("/home/zoë/čaj.png"), "ok"}, QString::fromUtf8("/home/zoë/čaj.png ok")},
        {"nulCutsTheLine", {QString("ab") + QChar(0) + "cd", "e"}, "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_lines.clear();
        {
            // The inner scope destroys the logger before the list is read. Exactly one message is
            // expected even when nothing was streamed.
            LogInformation logger;
            for (const QString& piece : row.pieces)
                logger << piece;
        }
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0].text, row.expected);
    }
}

TEST_F(LoggersTest, EachLoggerEmitsOnceAtItsLevelWithTheDefaultContext)
{
    // Each temporary dies at the end of its statement, so the messages arrive in this order.
    LogInformation() << "info";
    LogWarning() << "warning";
    LogError() << "error";

    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0].type, QtDebugMsg);
    EXPECT_EQ(g_lines[1].type, QtWarningMsg);
    EXPECT_EQ(g_lines[2].type, QtCriticalMsg);
    EXPECT_EQ(g_lines[1].text, "warning");
    for (const Line& line : g_lines) {
        // These are the values of a default-constructed QMessageLogContext.
        EXPECT_EQ(line.contextVersion, 2);
        EXPECT_EQ(line.contextLine, 0);
        EXPECT_TRUE(line.contextNull);
    }
}

// Only text can be streamed, and a logger is not copied.
static_assert(CanStream<LogInformation, QString>::value);
static_assert(!CanStream<LogInformation, int>::value);
static_assert(!CanStream<LogInformation, double>::value);
static_assert(!std::is_copy_constructible_v<LogWarning>);
