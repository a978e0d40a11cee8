/*
 * Runs the shell's batch modes against test doubles and checks their exit codes, log lines and
 * output files. A test puts the data for the fake export into the context, calls a mode with paths
 * inside a temporary folder, and then reads back what the context recorded in calls and log. The
 * input scenes are not created on disk, so success rests on the doubles and not on real loading. A
 * mode returns 0 for success and 1 for failure, and a failure also shows as an ERROR line in the
 * log.
 */
#include "BatchMode.h"

#include "QtPrinters.h"
#include "ShellTestDoubles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>

namespace {

class BatchModeTest : public ::testing::Test
{
protected:
    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    TestContext m_context;
};

// A document whose load runs out of memory.
class StarvedContext : public TestContext
{
public:
    // The exception passes through the mode under test, which has to turn it into a log line and
    // an exit code.
    ICoreInstance* CreateCoreInstance() override { throw std::bad_alloc(); }
};

// Gives an empty array for an unreadable file as well as for an empty one, so a match with
// non-empty bytes also shows that the file was written.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(BatchModeTest, ExportWritesTheSharedDataOfTheWebExport)
{
    // The length of 11 is 9 characters of text, the zero byte and the byte after it. Without it
    // the array would end at the zero byte, and a write that stopped there would go unnoticed.
    m_context.exported = {{":share-with-us", QByteArray("MIVO DATA\0\x01", 11)}, {":preview", QByteArray("jpeg")}};
    const QString output = PathOf("out.mivoDat");

    EXPECT_EQ(ExportSceneData(PathOf("in.mivoScene"), output, QString(), &m_context), 0);

    EXPECT_EQ(Contents(output), QByteArray("MIVO DATA\0\x01", 11));
    // The log names the files without their folder, although full paths were passed in.
    EXPECT_EQ(m_context.log.Lines(),
              QStringList({"INFO Exporting scene 'in.mivoScene' to 'out.mivoDat'...", "INFO     Done"}));
    const sDocumentCalls& calls = *m_context.calls;
    // An empty base path means one plain load of the input and no import.
    EXPECT_EQ(calls.loads, QStringList{"load " + PathOf("in.mivoScene")});
    EXPECT_EQ(calls.exportCount, 1);
    EXPECT_TRUE(calls.exportTemplate.isEmpty());
    EXPECT_TRUE(calls.exportOptions.name.isEmpty());
    EXPECT_TRUE(calls.exportOptions.exportForServer);
    EXPECT_FALSE(calls.exportOptions.createZip);
    EXPECT_TRUE(calls.exportOptions.supportHiDpi);
    EXPECT_EQ(calls.exportOptions.maxTextureSize, 2048);
    EXPECT_EQ(calls.exportOptions.textureSizeShift, 0);
    EXPECT_EQ(calls.exportOptions.jpegQuality, 90);
    EXPECT_TRUE(calls.exportOptions.textureWhiteList.isEmpty());
}

TEST_F(BatchModeTest, ExportImportsTheInputIntoTheBaseScene)
{
    m_context.exported = {{":share-with-us", QByteArray("data")}};

    EXPECT_EQ(ExportSceneData(PathOf("in.mivoScene"), PathOf("out.mivoDat"), PathOf("base.mivoScene"), &m_context), 0);

    // The order matters: the base scene has to be loaded before there is a document to import the
    // input into.
    EXPECT_EQ(m_context.calls->loads,
              QStringList({"load " + PathOf("base.mivoScene"), "import " + PathOf("in.mivoScene")}));
}

TEST_F(BatchModeTest, ExportWithoutSharedDataFailsAndWritesNothing)
{
    const QString output = PathOf("out.mivoDat");

    EXPECT_EQ(ExportSceneData(PathOf("in.mivoScene"), output, QString(), &m_context), 1);

    EXPECT_EQ(m_context.log.Lines().last(), "ERROR Can't get exported mivoDat object");
    // A mode that opened its output before looking for the shared data would leave an empty file
    // here.
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(BatchModeTest, ExportPlayerScriptWritesTheScriptUnderTheNameAsked)
{
    m_context.coreJS = "var player = 3;";
    const QString output = PathOf("player.js");

    EXPECT_EQ(ExportPlayerScript({{"export-js-filename", output}}, &m_context), 0);

    EXPECT_EQ(Contents(output), m_context.coreJS);
    EXPECT_EQ(m_context.log.Lines(), QStringList{"INFO Mivo JS engine was exported to '" + output + "'"});
}

// The modes end in a report and an exit code, never in a crash report.
TEST_F(BatchModeTest, RunningOutOfMemoryFailsTheMode)
{
    StarvedContext starved;

    EXPECT_EQ(ConvertScene(PathOf("in.mivoScene"), PathOf("out.mivoScene"), QString(), &starved), 1);
    EXPECT_EQ(VerifyScene(PathOf("in.mivoScene"), &starved), 1);

    // Both modes share one context, so the log holds the two runs in order. The start line
    // precedes the error because it is logged before the document is created.
    EXPECT_EQ(starved.log.Lines(),
              QStringList({"INFO Converting scene 'in.mivoScene' to 'out.mivoScene'...", "ERROR std::bad_alloc",
                           "INFO Verifying scene in...", "ERROR std::bad_alloc"}));
}

TEST_F(BatchModeTest, ExportJsWinsOverEveryOtherOption)
{
    const QString output = PathOf("x.js");
    // The keys are in mixed case on purpose, as RunBatchMode has to find them in any case. VERIFY
    // comes with a scene file, so the empty list of loads shows that verification did not run.
    const QVariantMap options{{"VERIFY", QString()}, {"Export-JS", QString()}, {"EXPORT-JS-FILENAME", output}};

    EXPECT_EQ(RunBatchMode(options, {PathOf("a.mivoScene")}, QString(), &m_context), 0);

    EXPECT_TRUE(QFile::exists(output));
    EXPECT_TRUE(m_context.calls->loads.isEmpty());
}
