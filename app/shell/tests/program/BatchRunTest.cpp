#include "ProgramHarness.h"
#include "QtPrinters.h"
#include "SceneFixtures.h"

#include "IApplicationContext.h"
#include "ICoreInstance.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const char UsageText[] =
    "\nUsage:\n"
    "\tMivo --verify scene.mivoScene [scene2.mivoScene ...]\n"
    "\tMivo [--base-scene=base_scene.mivoScene] --convert scene-in-some-format.xxx scene.mivoScene\n"
    "\tMivo [--base-scene=base_scene.mivoScene] --export scene.mivoScene export.mivoDat\n"
    "\tMivo --export-js [--export-js-filename=file.js]\n\n";

// The program on a console without a display, in the harness's work folder.
class BatchRunTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_harness.IsValid()); }

    QString WorkPath(const QString& name) const { return m_harness.WorkPath(name); }

    void WriteText(const QString& name, const QByteArray& text) const
    {
        QFile file(WorkPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // A copy of a valid scene cut short.
    void WriteBrokenScene(const QString& name) const
    {
        WriteScene(WorkPath("whole.mivoScene"), "Group", "Mesh");
        QFile whole(WorkPath("whole.mivoScene"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        WriteText(name, whole.readAll().left(40));
    }

    // The work folder's files, to show that a run wrote nothing.
    QStringList WorkFiles() const { return QDir(m_harness.Work()).entryList(QDir::Files, QDir::Name); }

    // The run's standard output starts with the lines of the application's start and ends with its close; between
    // them the plug-ins are loaded, unless the run only writes the player script.
    static void ExpectApplicationLines(const sProgramRun& run, bool pluginsStarted = true)
    {
        const QStringList lines = run.OutputLines();
        ASSERT_GE(lines.size(), pluginsStarted ? 7 : 5) << run.standardOutput.toStdString();
        EXPECT_TRUE(lines[0].startsWith("Mivo 3.0.0, running on ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("Data location: ")) << lines[1].toStdString();
        EXPECT_TRUE(lines[2].startsWith("Desktop location: ")) << lines[2].toStdString();
        EXPECT_TRUE(lines[3].startsWith("Temp location: ")) << lines[3].toStdString();
        EXPECT_EQ(lines.contains("Loading plugins"), pluginsStarted) << run.standardOutput.toStdString();
        EXPECT_EQ(lines.contains("Plugins loaded"), pluginsStarted);
        EXPECT_EQ(lines.last(), "Application closed");
    }

    // Whole lines only, since the console lines are the bare texts.
    static bool HasLine(const sProgramRun& run, const QString& line) { return run.OutputLines().contains(line); }

    ProgramHarness m_harness;
};

} // namespace

TEST_F(BatchRunTest, VerifyReportsEveryFileInOrder)
{
    WriteScene(WorkPath("a.mivoScene"), "Group", "Mesh");
    WriteScene(WorkPath("x.y.mivoScene"), "Group", "Mesh");
    WriteScene(WorkPath(QString::fromUtf8("Sz\u00e8ne \u00fc.mivoScene")), "Group", "Mesh");

    const sProgramRun run = m_harness.RunMivo({"--verify", "a.mivoScene", "x.y.mivoScene",
                                               QString::fromUtf8("Sz\u00e8ne \u00fc.mivoScene")});

    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.toStdString();
    EXPECT_FALSE(run.crashed);
    ExpectApplicationLines(run);
    const QStringList lines = run.OutputLines();
    const int first = lines.indexOf("Verifying scene a...");
    const int second = lines.indexOf("Verifying scene x.y...");
    const int third = lines.indexOf(QString::fromUtf8("Verifying scene Sz\u00e8ne \u00fc..."));
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
}

TEST_F(BatchRunTest, VerifyStopsAtTheFirstBrokenFile)
{
    WriteBrokenScene("a.mivoScene");
    WriteScene(WorkPath("b.mivoScene"), "Group", "Mesh");

    const sProgramRun run = m_harness.RunMivo({"--verify", "a.mivoScene", "b.mivoScene"});

    EXPECT_EQ(run.exitCode, 1);
    ExpectApplicationLines(run);
    EXPECT_TRUE(HasLine(run, "Verifying scene a..."));
    EXPECT_TRUE(HasLine(run, "Unable to load file.")) << run.standardOutput.toStdString();
    EXPECT_FALSE(HasLine(run, "Verifying scene b..."));
}

TEST_F(BatchRunTest, VerifyOfAnUnsupportedFileNamesTheFormat)
{
    WriteText("notes.txt", "not a scene");

    const sProgramRun run = m_harness.RunMivo({"--verify", "notes.txt"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(run, "Error loading 'notes.txt': Format is not supported")) << run.standardOutput.toStdString();
}

TEST_F(BatchRunTest, ConvertWritesANativeSceneWithTheInputsNodes)
{
    WriteScene(WorkPath("in.mivoScene"), "Input group", "Input mesh");

    const sProgramRun run = m_harness.RunMivo({"--convert", "in.mivoScene", "out.MIVOSCENE"});

    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.toStdString();
    ExpectApplicationLines(run);
    EXPECT_TRUE(HasLine(run, "Converting scene 'in.mivoScene' to 'out.MIVOSCENE'..."));
    EXPECT_EQ(SceneNodeNames(WorkPath("out.MIVOSCENE")), QStringList({"Input group", "Input mesh"}));
    // Verify looks at the suffix without regard to case too.
    EXPECT_EQ(m_harness.RunMivo({"--verify", "out.MIVOSCENE"}).exitCode, 0);
}

TEST_F(BatchRunTest, ConvertImportsTheInputIntoTheBaseSceneOnce)
{
    WriteScene(WorkPath("base.mivoScene"), "Base group", "Base mesh");
    WriteScene(WorkPath("in.mivoScene"), "Input group", "Input mesh");

    const sProgramRun run =
        m_harness.RunMivo({"--base-scene=base.mivoScene", "--convert", "in.mivoScene", "out.mivoScene"});

    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.toStdString();
    const QStringList names = SceneNodeNames(WorkPath("out.mivoScene"));
    EXPECT_EQ(names.count("Base group"), 1) << names.join(", ").toStdString();
    EXPECT_EQ(names.count("Base mesh"), 1);
    EXPECT_EQ(names.count("Input group"), 1);
    EXPECT_EQ(names.count("Input mesh"), 1);
}

// Convert leaves the format to the document; export asks the registry first (a usage error below).
TEST_F(BatchRunTest, ConvertOfAnUnsupportedInputNamesTheFormat)
{
    WriteText("in.txt", "not a scene");

    const sProgramRun run = m_harness.RunMivo({"--convert", "in.txt", "out.mivoScene"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(run, "Error loading 'in.txt': Format is not supported")) << run.standardOutput.toStdString();
    EXPECT_FALSE(QFile::exists(WorkPath("out.mivoScene")));
}

TEST_F(BatchRunTest, UsageErrorsPrintTheUsageAndWriteNothing)
{
    WriteScene(WorkPath("in.mivoScene"), "Group", "Mesh");
    WriteText("in.txt", "not a scene");
    const QStringList before = WorkFiles();
    // clang-format off
    const QStringList cases[] = {
        {"--verify"},
        {"--convert", "one.mivoScene"},
        {"--verify", "--convert", "x", "y"},
        {"--verify", "--CONVERT", "a"},
        {"--convert", "in.mivoScene", "out.obj"},
        {"--convert", "missing.mivoScene", "out.mivoScene"},
        {"--base-scene=missing.mivoScene", "--convert", "in.mivoScene", "out.mivoScene"},
        {"--export", "in.txt", "out.mivoDat"},
        {"--export", "in.mivoScene", "out.zip"},
    };
    // clang-format on
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const sProgramRun run = m_harness.RunMivo(arguments);
        EXPECT_EQ(run.exitCode, 1);
        ExpectApplicationLines(run);
        EXPECT_TRUE(run.standardOutput.endsWith("Plugins loaded\n" + QString(UsageText) + "Application closed\n"))
            << run.standardOutput.toStdString();
        EXPECT_EQ(WorkFiles(), before);
    }
}

// The stand-in exporter has nothing to give yet.
TEST_F(BatchRunTest, ExportWritesTheDataFileOfTheSceneAsLoaded)
{
    WriteHouseScene(WorkPath("scene.mivoScene"));

    const sProgramRun run = m_harness.RunMivo({"--export", "scene.mivoScene", "out.mivoDat"});

    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.toStdString();
    const QStringList lines = run.OutputLines();
    const int exporting = lines.indexOf("Exporting scene 'scene.mivoScene' to 'out.mivoDat'...");
    EXPECT_GE(exporting, 0) << run.standardOutput.toStdString();
    EXPECT_GT(lines.indexOf("    Done"), exporting);
    QFile written(WorkPath("out.mivoDat"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));

    // The same file loaded here, not the scene in memory: the file keeps neither the camera's projection nor the
    // current frame.
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->LoadScene(WorkPath("scene.mivoScene"), sLoadingOptions{true, true}));
    sExportOptions options;
    options.exportForServer = true;
    const QByteArray expected = document->ExportWeb(QByteArray(), options).value(":share-with-us").toByteArray();
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_TRUE(written.readAll() == expected);
}

// The script is carried in the program, so the run starts no plug-in, even where the other options would read files.
TEST_F(BatchRunTest, ExportJsWritesThePlayerScriptWhateverElseIsAsked)
{
    const sProgramRun run = m_harness.RunMivo({"--export-js", "--verify", "--convert", "a.mivoScene"});

    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.toStdString();
    ExpectApplicationLines(run, false);
    EXPECT_TRUE(HasLine(run, "Mivo JS engine was exported to 'core-3.0.0.js'"));
    QFile script(WorkPath("core-3.0.0.js"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // The script for high-DPI screens, every marker filled in.
    const QByteArray text = script.readAll();
    EXPECT_TRUE(text.contains("Mivo 3.0.0")) << text.constData();
    EXPECT_TRUE(text.contains("supportHighDPI: true")) << text.constData();
    EXPECT_FALSE(text.contains("{{")) << text.constData();
    EXPECT_FALSE(text.contains("$SUPPORT_HI_DPI")) << text.constData();
    ASSERT_NE(CreateDocument(), nullptr);
    EXPECT_TRUE(text == RunningApplicationContext()->GetCoreJS());
}

TEST_F(BatchRunTest, ExportJsIntoAMissingFolderReportsTheFileError)
{
    const sProgramRun run = m_harness.RunMivo({"--export-js", "--export-js-filename=nodir/x.js"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(run, "Error writing to 'nodir/x.js':  Can't open the file"))
        << run.standardOutput.toStdString();
    EXPECT_TRUE(HasLine(run, "File: nodir/x.js"));
}

// Fontconfig complains on standard error once it is initialised with a configuration it cannot read. The
// environment names the offscreen platform, whose font database reads the configuration when it ends.
TEST_F(BatchRunTest, ExportJsInitialisesNoFonts)
{
    QProcessEnvironment environment = m_harness.Environment(ChildOffscreen);
    environment.insert("FONTCONFIG_FILE", WorkPath("missing/fonts.conf"));
    const auto run = [&](const QStringList& arguments) {
        QProcess process;
        m_harness.Start(process, ProgramHarness::ProgramPath("Mivo"), arguments, environment);
        return ProgramHarness::Finish(process);
    };

    const sProgramRun script = run({"--export-js"});
    EXPECT_EQ(script.exitCode, 0) << script.standardOutput.toStdString();
    EXPECT_FALSE(script.standardError.contains("Fontconfig")) << script.standardError.toStdString();
    // The other modes may lay out text, so they keep the platform the environment names.
    const sProgramRun verify = run({"--verify", "missing.mivoScene"});
    EXPECT_TRUE(verify.standardError.contains("Fontconfig")) << verify.standardError.toStdString();
}
