#include "FuzzApplication.h"

#include "FuzzPictures.h"
#include "TestEnvironment.h"

#include "IImageManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzApplication {

namespace {

struct sProcess
{
    sProcess() : home(QDir::tempPath() + QStringLiteral("/mivo-fuzz-XXXXXX"))
    {
        if (!home.isValid())
            Fail("no temporary folder");
        // Before the application object: its settings and folders land in the temporary home.
        IsolateUserFolders(home.path());
        application = std::make_unique<Application>(argc, argv);
        application->Init(LoggingModeNowhere);
        application->StartPlugins();
        // Loaded from beside the target, as the program loads it; without it every picture would fail quietly.
        IImageManager* images = application->GetImageManager();
        if (images->GetLoaderInfos().isEmpty())
            Fail("no picture decoder: Pixlode.plugin is not beside the target");
        folder = home.path() + QStringLiteral("/work");
        if (!QDir().mkpath(folder))
            Fail("no working folder");
        FuzzPictures::Write(*images, folder);
    }

    QTemporaryDir home;
    int argc = 1;
    char name[12] = "mivo-fuzzer";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<Application> application;
    QString folder;
};

sProcess& Process()
{
    static sProcess process;
    return process;
}

} // namespace

Application& App()
{
    return *Process().application;
}

QString Folder()
{
    return Process().folder;
}

std::unique_ptr<CoreInstance> NewDocument()
{
    return std::unique_ptr<CoreInstance>(qobject_cast<CoreInstance*>(App().CreateCoreInstance()));
}

bool LoadAndTurnEvents(CoreInstance& document, const QString& path, bool load)
{
    bool ended = false;
    bool done = false;
    // Lives on this thread, so the worker's signals reach it queued.
    QObject receiver;
    QObject::connect(&document, &ICoreInstance::sceneLoadingDone, &receiver, [&] { ended = done = true; });
    QObject::connect(&document, &ICoreInstance::sceneLoadingError, &receiver, [&] { ended = true; });
    const bool loaded = document.LoadScene(path, {true, load});
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (loaded != done)
        Fail("the waited load's result differs from its signal");
    return done;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // A new file each time: the file system flushes a file cut to nothing and written again when it is closed,
    // which made every input wait on the disk.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("cannot write the input file");
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

} // namespace FuzzApplication
