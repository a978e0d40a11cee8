// Writes every shipped page template as the export writes it, over the web export fixtures' "templates" scene, for
// the browser check beside this file. Usage: WriteTemplatePages <web fixtures folder> <output folder>. The output
// holds <folder>/<form>/ with the export's files, and pages.json naming each page. Exits 1 on any failure.

#include "GuiApplication.h"
#include "PageTemplates.h"
#include "TestEnvironment.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "IScene.h"
#include "IStringParameter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// The template whose page the no-script check opens.
const QString NoScriptTemplate = QStringLiteral("mini-fullscreen");

struct sPage
{
    QString folder;  // the template's folder name
    QString title;   // the template's name
    bool server;     // the page, data file and script file; else one self-contained page
    bool noScript;   // with the no-script block
    QString outName; // the output's subfolder under the template's
};

// As the export task: fill the template, export, write every file whose key does not start with ':'.
QString WritePage(ICoreInstance& document, const QString& templatePath, const sPage& page, const QString& output)
{
    PageFillValues values;
    values.title = page.title;
    values.noScript = page.noScript;
    values.script = document.GetScene()->GetNameParameter()->GetValue();
    sExportOptions options;
    options.name = page.folder;
    options.exportForServer = page.server;
    const QVariantMap files = document.ExportWeb(FillPageTemplate(ReadAllFile(templatePath), values), options);
    if (files.isEmpty())
        throw Exception(QStringLiteral("The export of %1 gave nothing").arg(page.folder));
    const QString folder = QStringLiteral("%1/%2/%3").arg(output, page.folder, page.outName);
    QDir(folder).removeRecursively();
    for (auto file = files.begin(); file != files.end(); ++file) {
        if (!file.key().startsWith(QLatin1Char(':')))
            TrySaveDataToFile(QStringLiteral("%1/%2").arg(folder, file.key()), file.value().toByteArray());
    }
    return QStringLiteral("%1/%2/%3.html").arg(page.folder, page.outName, page.folder);
}

int WritePages(const QString& fixtures, const QString& output)
{
    std::unique_ptr<ICoreInstance> document(RunningApplicationContext()->CreateCoreInstance());
    const QString scene = fixtures + QStringLiteral("/templates/scene.mivoScene");
    if (!document->LoadScene(scene, sLoadingOptions{true, true}))
        throw Exception(QStringLiteral("Unable to load file: ") + scene);
    QJsonArray written;
    for (const QVariant& entry : ReadPageTemplates(QStringLiteral(":/templates"))) {
        const QVariantMap map = entry.toMap();
        const QString html = map.value(QStringLiteral("html")).toString();
        const QString folder = QFileInfo(html).dir().dirName();
        const QString title = map.value(QStringLiteral("name")).toString();
        std::vector<sPage> pages{{folder, title, false, false, QStringLiteral("disk")}};
        if (folder == QLatin1String("scene-tree"))
            pages.push_back({folder, title, true, false, QStringLiteral("server")});
        if (folder == NoScriptTemplate)
            pages.push_back({folder, title, false, true, QStringLiteral("noscript")});
        for (const sPage& page : pages) {
            written.append(QJsonObject{{"folder", folder},
                                       {"title", title},
                                       {"form", page.outName},
                                       {"path", WritePage(*document, html, page, output)}});
        }
    }
    if (written.size() != 11)
        throw Exception(QStringLiteral("%1 pages written where 11 were expected").arg(written.size()));
    TrySaveDataToFile(output + QStringLiteral("/pages.json"), QJsonDocument(written).toJson());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: WriteTemplatePages <web fixtures folder> <output folder>\n");
        return 2;
    }
    QTemporaryDir home(QDir::tempPath() + "/mivo-template-pages-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());

    GuiApplication application(argc, argv);
    application.Init(LoggingModeConsole);
    application.StartPlugins();
    try {
        return WritePages(QDir(QString::fromLocal8Bit(argv[1])).absolutePath(),
                          QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
    } catch (const Exception& error) {
        std::fprintf(stderr, "WriteTemplatePages: %s\n", qPrintable(error.GetErrorText()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "WriteTemplatePages: %s\n", error.what());
    }
    return 1;
}
