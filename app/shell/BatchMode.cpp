/*
 * Runs the console jobs. The dispatcher lowers the option keys, checks the file arguments and
 * calls the job that matches. Each job hands its work as a lambda to RunMode, which passes in the
 * resolved context and turns exceptions into an exit code, so the loading helpers report failure
 * by throwing. A job that loads a scene owns its document inside the lambda, so the document is
 * destroyed before the job returns. Argument count and suffix checks exist only in the dispatcher;
 * a job called directly does without them.
 */
#include "BatchMode.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "ILog.h"
#include "IModelLoadersRegistry.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

const char UsageText[] =
    "\nUsage:\n"
    "\tMivo --verify scene.mivoScene [scene2.mivoScene ...]\n"
    "\tMivo [--base-scene=base_scene.mivoScene] --convert scene-in-some-format.xxx scene.mivoScene\n"
    "\tMivo [--base-scene=base_scene.mivoScene] --export scene.mivoScene export.mivoDat\n"
    "\tMivo --export-js [--export-js-filename=file.js]\n\n";

// Only forms the default file name in ExportPlayerScript; the script's text comes from the
// context.
const int PlayerVersion[] = {3, 0, 0};

// Still gives null when there is no application object or it does not implement the interface,
// because qobject_cast passes null through. Callers have to check the result.
IApplicationContext* ContextOrApplication(IApplicationContext* context)
{
    return context ? context : qobject_cast<IApplicationContext*>(QCoreApplication::instance());
}

// The context must not be null here; without a log the line is dropped.
void WriteInformation(IApplicationContext* context, const QString& text)
{
    if (ILog* log = context->GetLog())
        log->WriteInformation(text);
}

// Runs a mode's work; whatever it throws becomes one error line in the log and the exit code 1.
template <typename Work>
int RunMode(IApplicationContext* context, Work&& work)
{
    // Without a context there is no log either, so this failure is reported by the exit code
    // alone.
    if (!context)
        return 1;
    QString error;
    try {
        return work(context);
    } catch (const Exception& exception) {
        error = exception.GetErrorText();
    } catch (const std::exception& exception) {
        // Memory running out in a large scene is a failed job, not a crash report.
        error = QString::fromLocal8Bit(exception.what());
    }
    // Reached only after a catch, since the try block returns the work's own exit code.
    if (ILog* log = context->GetLog())
        log->WriteError(error);
    return 1;
}

std::unique_ptr<ICoreInstance> CreateDocument(IApplicationContext* context)
{
    return std::unique_ptr<ICoreInstance>(context->CreateCoreInstance());
}

// A null document counts as a failed load and gives the same message. With replace false the file
// is imported into what the document already holds.
void Load(ICoreInstance* document, const QString& fileName, bool replace)
{
    if (!document || !document->LoadScene(fileName, sLoadingOptions{true, replace}))
        throw Exception(QStringLiteral("Unable to load file: ") + fileName);
}

// Announces the mode ("Converting", "Exporting") with the files' names, then loads the input alone, or the base
// scene with the input imported into it as one step.
std::unique_ptr<ICoreInstance> LoadInput(IApplicationContext* context, const char* action, const QString& input,
                                         const QString& output, const QString& baseScene)
{
    WriteInformation(context,
                     QStringLiteral("%1 scene '%2' to '%3'...")
                         .arg(QLatin1String(action), QFileInfo(input).fileName(), QFileInfo(output).fileName()));
    std::unique_ptr<ICoreInstance> document = CreateDocument(context);
    // The base must come first, because a replacing load after the import would discard the input.
    // With a base the calls are base/true, then input/false; without one, just input/true.
    if (!baseScene.isEmpty())
        Load(document.get(), baseScene, true);
    Load(document.get(), input, baseScene.isEmpty());
    return document;
}

// A missing loaders registry makes every path unloadable.
bool IsLoadable(IApplicationContext* context, const QString& path)
{
    IModelLoadersRegistry* loaders = context->GetModelLoadersRegistry();
    return QFileInfo::exists(path) && loaders && loaders->IsSupported(path, false);
}

// Compares the text after the last dot, so "room.v2.MIVOSCENE" has the suffix "mivoScene".
bool HasSuffix(const QString& path, const char* suffix)
{
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

// Joins the usage text and the exit code, so that each failed check in the dispatcher is a single
// return. Nothing goes to the log.
int UsageError()
{
    PrintUsage();
    return 1;
}

} // namespace

void AttachParentConsole() {}

void PrintUsage()
{
    std::fputs(UsageText, stdout);
    // The log's lines are flushed as they are written; this keeps the usage text in its place among them.
    std::fflush(stdout);
}

int RunBatchMode(const QVariantMap& options, const QStringList& files, const QString& baseScene,
                 IApplicationContext* context)
{
    context = ContextOrApplication(context);
    if (!context)
        return 1;
    // Keys that differ only in case collapse into one. The map iterates in key order with capitals
    // first, so of "Export" and "export" the value of the latter is kept.
    QVariantMap lowered;
    for (auto option = options.cbegin(); option != options.cend(); ++option)
        lowered.insert(option.key().toLower(), option.value().toString());

    // Has to precede the check for files, as this mode takes none.
    if (lowered.contains(QStringLiteral("export-js")))
        return ExportPlayerScript(lowered, context);
    if (files.isEmpty())
        return UsageError();

    const bool verify = lowered.contains(QStringLiteral("verify"));
    const bool convert = lowered.contains(QStringLiteral("convert"));
    const bool exportData = lowered.contains(QStringLiteral("export"));
    // Checked for every remaining mode, so an unloadable base scene stops a verify run too,
    // although verifying does not use it.
    if (!baseScene.isEmpty() && !IsLoadable(context, baseScene))
        return UsageError();
    // Exactly one mode may be asked for: "verify" with "convert" sums to 2 and no mode to 0, and
    // both end in the usage text. Past the two branches below, the mode is therefore verify.
    if (int(verify) + int(convert) + int(exportData) != 1)
        return UsageError();

    if (convert) {
        // The input only has to exist here; a format that cannot be read surfaces later as a
        // logged load error instead of the usage text.
        if (files.size() != 2 || !QFileInfo::exists(files[0]) || !HasSuffix(files[1], "mivoScene"))
            return UsageError();
        return ConvertScene(files[0], files[1], baseScene, context);
    }
    if (exportData) {
        if (files.size() != 2 || !IsLoadable(context, files[0]) || !HasSuffix(files[1], "mivoDat"))
            return UsageError();
        return ExportSceneData(files[0], files[1], baseScene, context);
    }
    // Stops at the first failure: if the second of three scenes does not load, the third is never
    // tried.
    for (const QString& file : files) {
        const int result = VerifyScene(file, context);
        if (result != 0)
            return result;
    }
    return 0;
}

int ConvertScene(const QString& input, const QString& output, const QString& baseScene, IApplicationContext* context)
{
    // Capturing by reference is fine because RunMode calls the lambda before it returns.
    return RunMode(ContextOrApplication(context), [&](IApplicationContext* application) {
        const std::unique_ptr<ICoreInstance> document = LoadInput(application, "Converting", input, output, baseScene);
        document->SaveScene(output, sSavingOptions{true, false, true});
        return 0;
    });
}

int ExportSceneData(const QString& input, const QString& output, const QString& baseScene, IApplicationContext* context)
{
    return RunMode(ContextOrApplication(context), [&](IApplicationContext* application) {
        const std::unique_ptr<ICoreInstance> document = LoadInput(application, "Exporting", input, output, baseScene);
        sExportOptions exportOptions;
        exportOptions.exportForServer = true;
        exportOptions.createZip = false;
        exportOptions.supportHiDpi = true;
        exportOptions.maxTextureSize = 2048;
        exportOptions.textureSizeShift = 0;
        exportOptions.jpegQuality = 90;
        // The page template is empty because only the data entry of the result is used; the other
        // entries are dropped.
        const QVariantMap exported = document->ExportWeb(QByteArray(), exportOptions);
        const auto data = exported.find(QStringLiteral(":share-with-us"));
        if (data == exported.end())
            throw Exception(QStringLiteral("Can't get exported mivoDat object"));
        // Written only after the entry was found, so an export without it leaves an existing
        // output file untouched.
        SaveDataToFile(output, data->toByteArray());
        WriteInformation(application, QStringLiteral("    Done"));
        return 0;
    });
}

int ExportPlayerScript(const QVariantMap& options, IApplicationContext* context)
{
    QString fileName =
        QStringLiteral("core-%1.%2.%3.js").arg(PlayerVersion[0]).arg(PlayerVersion[1]).arg(PlayerVersion[2]);
    // The key is matched in lower case only. RunBatchMode passes lowered keys; a direct caller has
    // to do the same.
    if (options.contains(QStringLiteral("export-js-filename")))
        fileName = options.value(QStringLiteral("export-js-filename")).toString();
    return RunMode(ContextOrApplication(context), [&](IApplicationContext* application) {
        // Rethrown with the file name added, so RunMode logs one line that says which file was
        // meant. A std::exception goes to RunMode unchanged.
        try {
            SaveDataToFile(fileName, application->GetCoreJS());
        } catch (const Exception& exception) {
            throw Exception(QStringLiteral("Error writing to '%1':  %2").arg(fileName, exception.GetErrorText()));
        }
        WriteInformation(application, QStringLiteral("Mivo JS engine was exported to '%1'").arg(fileName));
        return 0;
    });
}

int VerifyScene(const QString& path, IApplicationContext* context)
{
    return RunMode(ContextOrApplication(context), [&](IApplicationContext* application) {
        // Names the scene up to its last dot, "room.v2" for "room.v2.mivoScene"; the error below
        // carries no name and relies on this line.
        WriteInformation(application, QStringLiteral("Verifying scene %1...").arg(QFileInfo(path).completeBaseName()));
        const std::unique_ptr<ICoreInstance> document = CreateDocument(application);
        if (!document || !document->LoadScene(path, sLoadingOptions{true, true}))
            throw Exception(QStringLiteral("Unable to load file."));
        return 0;
    });
}
