// Writes the script editor's snippets into pages as the export writes them, for the browser check beside this file.
// Usage: WriteSnippetPages <web fixtures folder> <output folder>. Each hook snippet is the whole script of the
// fixture scene "templates" on the "Minimalistic DIV" page, and "Traverse Scene Tree" also of "visibility-tree"; each
// fragment runs inside a mivoInit hook on that page with the viewport element given the id the fragment names, and is
// also written alone as <name>.js. pages.json lists the pages. Exits 1 on any failure.

#include "EditScriptProxy.h"
#include "GuiApplication.h"
#include "PageTemplates.h"
#include "TestEnvironment.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "IScene.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

const QString PageTemplate = QStringLiteral(":/templates/mini-widget/_template.html");
// The element id "Get Mivo object by DIV id" reads.
const QString ViewportId = QStringLiteral("myScene");
const QStringList Fragments = {QStringLiteral("Get Mivo DIV by its object"),
                               QStringLiteral("Get Mivo object by DIV id")};

std::unique_ptr<ICoreInstance> LoadFixture(const QString& fixtures, const QString& name)
{
    std::unique_ptr<ICoreInstance> document(RunningApplicationContext()->CreateCoreInstance());
    const QString scene = QStringLiteral("%1/%2/scene.mivoScene").arg(fixtures, name);
    if (!document->LoadScene(scene, sLoadingOptions{true, true}))
        throw Exception(QStringLiteral("Unable to load file: ") + scene);
    return document;
}

// The page in one file with the script inline, as the export writes it; its path under the output.
QString WritePage(ICoreInstance& document, const QString& script, bool withId, const QString& output,
                  const QString& folder)
{
    QByteArray page = ReadAllFile(PageTemplate);
    if (withId) {
        page.replace(QByteArrayLiteral("class=\"mivo-viewport\""),
                     QStringLiteral("class=\"mivo-viewport\" id=\"%1\"").arg(ViewportId).toUtf8());
    }
    PageFillValues values;
    values.title = QStringLiteral("Minimalistic DIV");
    values.script = script;
    sExportOptions options;
    options.name = QStringLiteral("page");
    const QVariantMap files = document.ExportWeb(FillPageTemplate(page, values), options);
    if (files.isEmpty())
        throw Exception(QStringLiteral("The export of %1 gave nothing").arg(folder));
    QDir(output + QLatin1Char('/') + folder).removeRecursively();
    for (auto file = files.begin(); file != files.end(); ++file) {
        if (!file.key().startsWith(QLatin1Char(':')))
            TrySaveDataToFile(QStringLiteral("%1/%2/%3").arg(output, folder, file.key()), file.value().toByteArray());
    }
    return QStringLiteral("%1/page.html").arg(folder);
}

int WritePages(const QString& fixtures, const QString& output)
{
    const std::unique_ptr<ICoreInstance> templates = LoadFixture(fixtures, QStringLiteral("templates"));
    const std::unique_ptr<ICoreInstance> tree = LoadFixture(fixtures, QStringLiteral("visibility-tree"));
    const EditScriptProxy snippets(nullptr, nullptr);
    QJsonArray written;
    int page = 0;
    for (const QString& name : snippets.getSnippets()) {
        const QString text = snippets.getSnippet(name);
        if (text.isEmpty())
            throw Exception(QStringLiteral("The snippet %1 is empty").arg(name));
        if (Fragments.contains(name)) {
            TrySaveDataToFile(QStringLiteral("%1/fragments/%2.js").arg(output, name), text.toUtf8());
            const QString script = QStringLiteral("function mivoInit(mivo) {\n%1\n}\n").arg(text);
            written.append(QJsonObject{
                {"snippet", name},
                {"scene", "templates"},
                {"fragment", QStringLiteral("fragments/%1.js").arg(name)},
                {"path", WritePage(*templates, script, true, output, QStringLiteral("page-%1").arg(page++))}});
            continue;
        }
        written.append(
            QJsonObject{{"snippet", name},
                        {"scene", "templates"},
                        {"path", WritePage(*templates, text, false, output, QStringLiteral("page-%1").arg(page++))}});
        if (name == QLatin1String("Traverse Scene Tree")) {
            written.append(
                QJsonObject{{"snippet", name},
                            {"scene", "visibility-tree"},
                            {"path", WritePage(*tree, text, false, output, QStringLiteral("page-%1").arg(page++))}});
        }
    }
    if (written.size() != 7)
        throw Exception(QStringLiteral("%1 pages written where 7 were expected").arg(written.size()));
    TrySaveDataToFile(output + QStringLiteral("/pages.json"), QJsonDocument(written).toJson());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: WriteSnippetPages <web fixtures folder> <output folder>\n");
        return 2;
    }
    QTemporaryDir home(QDir::tempPath() + "/mivo-snippet-pages-XXXXXX");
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
        std::fprintf(stderr, "WriteSnippetPages: %s\n", qPrintable(error.GetErrorText()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "WriteSnippetPages: %s\n", error.what());
    }
    return 1;
}
