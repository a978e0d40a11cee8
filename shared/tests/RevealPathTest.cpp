#include "RevealPath.h"

#include "RevealPathActions.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Replaces both ways to the desktop with recorders while it lives.
class RevealRecorder
{
public:
    explicit RevealRecorder(bool fileManagerPresent)
    {
        Detail::SetRevealPathActions(
            [this, fileManagerPresent](const QString& method, const QStringList& urls) {
                calls.append(method + " " + urls.join(","));
                return fileManagerPresent;
            },
            [this](const QUrl& url) {
                calls.append("open " + url.toString(QUrl::FullyEncoded));
                return true;
            });
    }
    ~RevealRecorder() { Detail::SetRevealPathActions(nullptr, nullptr); }

    QStringList calls;
};

} // namespace

TEST(RevealPath, AsksTheFileManagerThenFallsBackToTheFolder)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString folder = temporary.filePath("my scenes");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/chair.mivoScene";
    QFile(file).open(QIODevice::WriteOnly);
    const QString folderUrl = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    const QString fileUrl = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(folderUrl.startsWith("file:///") && folderUrl.endsWith("my%20scenes"));

    struct Row
    {
        const char* name;
        QString path;
        bool fileManagerPresent;
        QStringList calls;
    };
    // clang-format off
    const Row rows[] = {
        {"fileIsSelected", file, true, {"ShowItems " + fileUrl}},
        {"folderIsOpened", folder, true, {"ShowFolders " + folderUrl}},
        {"missingFileIsSelected", folder + "/gone.png", true,
         {"ShowItems " + QUrl::fromLocalFile(folder + "/gone.png").toString(QUrl::FullyEncoded)}},
        {"fileWithoutFileManager", file, false, {"ShowItems " + fileUrl, "open " + folderUrl}},
        {"folderWithoutFileManager", folder, false, {"ShowFolders " + folderUrl, "open " + folderUrl}},
        {"emptyPathDoesNothing", "", true, {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RevealRecorder recorder(row.fileManagerPresent);
        RevealPath(row.path);
        EXPECT_EQ(recorder.calls, row.calls);
    }
}
