#include "ProgramEntry.h"

#include "app/SingleInstanceClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <clocale>
#include <cstdio>

#include <dlfcn.h>

// The program's launcher, on Qt Core alone. The usual second start (files that exist, for an editor that answers)
// is forwarded here, without the libraries, the platform plug-in and the fonts the program's own start loads, which
// would cost many times more than the handing over. Every other start, and a forward that finds no editor, runs the
// program from its module beside the launcher (ProgramEntry.h), which decides everything as it always has: it
// probes again under the start lock and becomes the editor or forwards. A processor the ray tracer refuses is not
// asked about here: an editor running on it has passed the same check.

namespace {

const int ProbeTimeoutMs = 1000;
const int ForwardTimeoutMs = 5000;
constexpr int ExitForwarded = 1;
constexpr int ExitNoModule = 1;

enum class eForward
{
    NotHere,
    Forwarded,
    NotResponding
};

eForward ForwardToRunningEditor(int argc, char** argv)
{
    QStringList files;
    for (int index = 1; index < argc; ++index) {
        // Options are the program's, and Qt's own ("-style") a window system's.
        if (argv[index][0] == '-')
            return eForward::NotHere;
        // As the program makes them: absolute, and a missing one is the program's to report.
        files.append(QDir::toNativeSeparators(QFileInfo(QString::fromLocal8Bit(argv[index])).absoluteFilePath()));
        if (!QFileInfo::exists(files.last()))
            return eForward::NotHere;
    }
    const QString server = SingleInstanceServerName(QLatin1String(SingleInstanceDefaultId));
    if (!SingleInstanceAnswers(server, ProbeTimeoutMs))
        return eForward::NotHere;
    for (const QString& file : files) {
        if (!SendToSingleInstance(server, file, ForwardTimeoutMs))
            return eForward::NotResponding;
    }
    return eForward::Forwarded;
}

// An entry of the program's module; null, said on the standard error, when the module cannot be loaded.
template <typename Entry>
Entry* LoadProgram(const char* name)
{
    const QString folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("libMivoProgram.so")));
    // Kept loaded until the process ends: the program's objects live until then.
    void* module = ::dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
    void* entry = module ? ::dlsym(module, name) : nullptr;
    if (!entry)
        std::fprintf(stderr, "Mivo can't start: %s\n", ::dlerror());
    return reinterpret_cast<Entry*>(entry);
}

} // namespace

int main(int argc, char** argv)
{
    // What an application object would do first: file names are in the user's encoding.
    std::setlocale(LC_ALL, "");
    const eForward forward = argc > 0 ? ForwardToRunningEditor(argc, argv) : eForward::NotHere;
    if (forward == eForward::Forwarded)
        return ExitForwarded;
    const bool notResponding = forward == eForward::NotResponding;
    const auto entry = notResponding ? LoadProgram<decltype(MivoReportNotResponding)>("MivoReportNotResponding")
                                     : LoadProgram<decltype(MivoRunProgram)>("MivoRunProgram");
    return entry ? entry(&argc, argv) : ExitNoModule;
}
