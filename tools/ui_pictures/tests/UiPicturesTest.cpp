#include <QByteArray>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MAKE_UI_PICTURES[];

namespace {

// Every file the tool writes into a new folder, by its path inside the folder.
QMap<QString, QByteArray> RunTool()
{
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tool.setProcessEnvironment(environment);
    tool.start(QString::fromUtf8(MAKE_UI_PICTURES), {folder.filePath(QStringLiteral("out"))});
    EXPECT_TRUE(tool.waitForFinished(-1));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    QMap<QString, QByteArray> files;
    const QDir out(folder.filePath(QStringLiteral("out")));
    QDirIterator entries(out.path(), QDir::Files, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        QFile file(entries.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(out.relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

} // namespace

// The build embeds what the tool draws, so a second build must embed the same bytes.
TEST(UiPicturesTest, TwoRunsWriteTheSameBytes)
{
    const QMap<QString, QByteArray> first = RunTool();
    const QMap<QString, QByteArray> second = RunTool();
    // 21 toolbar icons, the empty view, 12 close buttons and 5 resource manager pictures at two scales, 4 handles, 9
    // template previews, 3 resource files.
    EXPECT_EQ(first.size(), 2 * (21 + 1 + 12 + 5) + 4 + 9 + 3);
    EXPECT_EQ(first.keys(), second.keys());
    for (auto file = first.cbegin(); file != first.cend(); ++file)
        EXPECT_TRUE(file.value() == second.value(file.key())) << file.key().toStdString();
}
