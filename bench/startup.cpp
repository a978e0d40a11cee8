#include "RatioReporter.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

// Whole process starts of the program, each in fresh user folders on the offscreen platform, against a bare Qt
// widgets program that exits at once: a batch job that writes the player script, and a second start that hands ten
// files to a running editor. The editor's window needs OpenGL, so the last one runs only under an X display
// (xvfb-run); the smoke case needs none.

namespace {

const int TimeoutMs = 60000;

QString ProgramPath(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

// A user's folders for the programs of one benchmark, and "work", their current folder.
class UserFolders
{
public:
    UserFolders() : m_root(QDir::tempPath() + "/mivo-startup-XXXXXX")
    {
        QDir(m_root.path()).mkpath("work");
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const auto& variable : UserFolderVariables(m_root.path()))
            m_environment.insert(QString::fromLatin1(variable.first), variable.second);
        m_environment.remove("DISPLAY");
        m_environment.remove("WAYLAND_DISPLAY");
        m_environment.insert("QT_QPA_PLATFORM", "offscreen");
    }

    QString Work(const QString& name = QString()) const { return QDir(m_root.filePath("work")).filePath(name); }
    QString Socket() const { return m_root.filePath(QStringLiteral("tmp/mivo-%1.socket").arg(::getuid())); }

    // The editor's window needs OpenGL, which the offscreen platform only has through an X display.
    void StartEditor(QProcess& process) const
    {
        QProcessEnvironment environment = m_environment;
        environment.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
        Start(process, "Mivo", {}, environment);
    }

    void Start(QProcess& process, const char* program, const QStringList& arguments,
               const QProcessEnvironment& environment) const
    {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(Work());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(ProgramPath(program), arguments);
    }

    // The program's exit code; -1 when it did not end normally in time.
    int Run(const char* program, const QStringList& arguments) const
    {
        QProcess process;
        Start(process, program, arguments, m_environment);
        if (!process.waitForFinished(TimeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private:
    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
};

void BareStart(benchmark::State& state)
{
    const UserFolders folders;
    for (auto _ : state) {
        if (folders.Run("startup_bare", {}) != 0)
            state.SkipWithError("the bare program failed");
    }
}

void ExportPlayerScript(benchmark::State& state)
{
    const UserFolders folders;
    const QStringList arguments{"--export-js", "--export-js-filename=" + folders.Work("x.js")};
    // The first start in fresh folders copies the shipped templates into the user's data folder, syncing each file,
    // which every later start finds done; a repetition of few iterations timed mostly that.
    if (folders.Run("Mivo", arguments) != 0)
        state.SkipWithError("Mivo --export-js failed");
    for (auto _ : state) {
        if (folders.Run("Mivo", arguments) != 0)
            state.SkipWithError("Mivo --export-js failed");
    }
}

void ForwardTenFiles(benchmark::State& state)
{
    const UserFolders folders;
    QStringList files;
    for (int index = 0; index < 10; ++index) {
        files.append(folders.Work(QStringLiteral("scene%1.mivoScene").arg(index)));
        QFile(files.last()).open(QIODevice::WriteOnly);
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("the editor needs an X display: run the benchmark under xvfb-run");
        return;
    }
    QProcess editor;
    folders.StartEditor(editor);
    const QDeadlineTimer deadline(TimeoutMs);
    while (!QFileInfo::exists(folders.Socket()) && !deadline.hasExpired())
        QThread::msleep(10);
    if (!QFileInfo::exists(folders.Socket()))
        state.SkipWithError("the editor did not start listening");

    for (auto _ : state) {
        if (folders.Run("Mivo", files) != 1)
            state.SkipWithError("the files were not handed over");
    }
    editor.kill();
    editor.waitForFinished();
}

BENCHMARK(BareStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportPlayerScript)->Unit(benchmark::kMillisecond)->UseRealTime();
// Every forward leaves the editor ten failed opens to keep (about 25 MB each): a fixed count bounds its memory
// however fast the handing over gets.
BENCHMARK(ForwardTenFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return RunBenchmarksWithRatios(argc, argv, "ExportPlayerScript",
                                   {{"ExportPlayerScript", "BareStart", 1.5}, {"ForwardTenFiles", "BareStart", 1.5}});
}
