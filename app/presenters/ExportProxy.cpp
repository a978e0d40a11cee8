/*
 * Runs the export window: it holds the settings, writes the page and its files on a pool thread,
 * and reports the end back to the GUI thread. Settings are read from the scene's metadata at
 * construction and stored on destruction unless the export was cancelled or failed. doExport asks
 * for the file and fills the options, backgroundExport copies what the run needs and starts it,
 * and OnRunEnded receives the outcome. The task object is shared by both threads and outlives the
 * presenter if a run does; it holds the cancel flag, the count of runs and the guarded pointer
 * back.
 */
#include "ExportProxy.h"

#include "BooleanParamProxy.h"
#include "CatchExceptions.h"
#include "EnumParamProxy.h"
#include "ExportTask.h"
#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IImageManager.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"
#include "Loggers.h"
#include "MainWindow.h"
#include "MsgBox.h"
#include "PageTemplates.h"
#include "DeferredRelease.h"
#include "SaveDialog.h"
#include "SimpleBooleanParam.h"
#include "SimpleEnumParam.h"
#include "SimpleStringParam.h"
#include "StandardLocations.h"
#include "StringParamProxy.h"
#include "ThreadCalls.h"
#include "PoolTasks.h"
#include "Uploader.h"
#include "WhiteListTexture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QQmlContext>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

const QString FailureTitle = QStringLiteral("Mivo failed to export the project");

// What one run reads, copied on the GUI thread as it starts.
struct sRunInput
{
    QString templatePath;
    PageFillValues fill;
    sExportOptions options;
    QString folder;
};

// The run's outcome: a write error goes to saveFileException, a failure to the box.
struct sRunOutcome
{
    QString writeError;
    QString failure;
};

// Finds the first size that is not below the given one. 1024 passes 256 and 512 and stops at index
// 2; 1500 goes up to 3, which is 2048. Zero and negative values give 0, and values above 8192 give
// the last index, 5.
int SizeIndexOf(int maxResolution)
{
    int index = 0;
    while (index + 1 < ExportProxy::TextureSizes().size() && (256 << index) < maxResolution)
        ++index;
    return index;
}

// Runs on the pool thread. Only write errors are caught here; a template that cannot be read or a
// failing export throws on to the caller, which turns it into a failure text. Entries whose key
// starts with ':' are not written.
sRunOutcome WriteFiles(ICoreInstance& document, const sRunInput& input, std::atomic<bool>& canceled)
{
    sRunOutcome outcome;
    const QByteArray page = FillPageTemplate(ReadAllFile(input.templatePath), input.fill);
    const QVariantMap result = document.ExportWeb(page, input.options);
    LogInformation() << "ExportScene" << (canceled ? "true" : "false");
    if (result.isEmpty()) {
        outcome.failure = QStringLiteral("The scene could not be exported. The log holds the reason.");
        return outcome;
    }
    // The map iterates in ascending key order.
    for (auto it = result.begin(); it != result.end() && !canceled; ++it) {
        if (it.key().startsWith(':'))
            continue;
        // Both values go into one arg call, so a "%2" inside the folder's name is not taken for a
        // placeholder.
        const QString path = QDir::toNativeSeparators(QStringLiteral("%1/%2").arg(input.folder, it.key()));
        LogInformation() << "filePath" << path << input.folder << it.key();
        try {
            SaveDataToFile(path, it.value().toByteArray());
        } catch (const FileException& exception) {
            // The shared flag ends the loop and also makes the run count as not done later on.
            // Files written before the error stay in the folder.
            canceled = true;
            outcome.writeError = exception.GetErrorText();
            break;
        }
    }
    return outcome;
}

} // namespace

// Entry i is the text of 256 << i, from 256 at 0 to 8192 at 5. SizeIndexOf, StoreSettings and
// doExport rely on that doubling, and the last two clamp the index to 5, so a change to this list
// has to reach them too.
const QStringList& ExportProxy::TextureSizes()
{
    static const QStringList sizes = {"256", "512", "1024", "2048", "4096", "8192"};
    return sizes;
}

// The settings live in simple parameters of the presenter, with proxies over them for QML. The
// viewport mode is the exception: its proxy is bound to the scene's own parameter, so editing it
// changes the scene directly and it is not among the stored settings.
ExportProxy::ExportProxy(ICoreInstance* document, IScene* scene, QQmlContext* context, QString title)
    : m_pDocument(document), m_pScene(scene), m_sTitle(title.trimmed()),
      m_pTitle(std::make_unique<SimpleStringParam>(QString())),
      m_pUseSceneName(std::make_unique<SimpleBooleanParam>(false)),
      m_pNoScript(std::make_unique<SimpleBooleanParam>(false)),
      m_pCreateZip(std::make_unique<SimpleBooleanParam>(false)),
      m_pUseLowResolution(std::make_unique<SimpleBooleanParam>(false)),
      m_pSize(std::make_unique<SimpleEnumParam>(2, TextureSizes())),
      m_pOpenHtml(std::make_unique<SimpleBooleanParam>(true)),
      m_pOpenFolder(std::make_unique<SimpleBooleanParam>(false)), m_pTask(std::make_shared<sExportTask>()),
      m_iUploadInactivityMs(Uploader::DefaultInactivityMs),
      m_publication({QStringLiteral("exportPresenter"), QStringLiteral("exportParams"),
                     QStringLiteral("exportTemplates"), QStringLiteral("exportTextures")})
{
    // Set before any run can start, since the pool thread reaches the presenter through this
    // pointer alone.
    m_pTask->receiver = this;
    IEnumParameter* viewportMode =
        scene && scene->GetProperties() ? scene->GetProperties()->GetViewportModeParameter() : nullptr;
    auto add = [this](const char* key, std::unique_ptr<QObject> proxy) {
        // The pointer is taken before the move, which leaves the local one null. The map does not
        // own the proxies; m_proxies does.
        m_params.insert(QLatin1String(key), QVariant::fromValue(proxy.get()));
        m_proxies.push_back(std::move(proxy));
    };
    add("htmlTitle", std::make_unique<StringParamProxy>("HTML Title", m_pTitle.get()));
    // The same parameter as "htmlTitle", so the two entries show and edit one text.
    add("sceneTitle", std::make_unique<StringParamProxy>("Scene title", m_pTitle.get()));
    add("useSceneName", std::make_unique<BooleanParamProxy>("Use scene name for exported file", m_pUseSceneName.get()));
    add("noScript", std::make_unique<BooleanParamProxy>("Add <noscript> block", m_pNoScript.get()));
    add("createZip", std::make_unique<BooleanParamProxy>("Create ZIP file", m_pCreateZip.get()));
    add("useLowResolution", std::make_unique<BooleanParamProxy>("Use low resolution", m_pUseLowResolution.get()));
    add("imageSizeLimit", std::make_unique<EnumParamProxy>("Images resolution limit", m_pSize.get()));
    add("viewportMode", std::make_unique<EnumParamProxy>("Zoom scene to viewport", viewportMode));
    add("openHtml", std::make_unique<BooleanParamProxy>("Open html in browser", m_pOpenHtml.get()));
    add("openFolder", std::make_unique<BooleanParamProxy>("Open exported folder", m_pOpenFolder.get()));

    m_templates = ReadPageTemplates(StandartDataLocation() + QStringLiteral("/Templates/"));
    // Has to come before the publication, which takes the list of texture objects by value.
    BuildTextureList();
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(this), m_params, m_templates, m_textureObjects});
    ReadSettings();
    if (m_pDocument)
        connect(m_pDocument, &ICoreInstance::exportProgress, this, &ExportProxy::onExportProgress);
}

ExportProxy::~ExportProxy()
{
    if (m_pDocument)
        disconnect(m_pDocument, &ICoreInstance::exportProgress, this, &ExportProxy::onExportProgress);
    // Withdrawn while the proxies and textures that QML may still be reading exist.
    m_publication.SetContext(nullptr, {});
    {
        // The pool thread posts its outcome while holding this mutex. Once the pointer is cleared
        // under it, a run that ends later finds no receiver and posts nothing.
        std::lock_guard<std::mutex> lock(m_pTask->receiverMutex);
        m_pTask->receiver = nullptr;
    }
    // A run still going is cancelled: it writes nothing more, so there is nothing to store or open.
    const bool running = m_pTask->running > 0;
    if (running)
        m_pTask->canceled = true;
    // The flag is also set by a cancel, a write error and a failed run, so none of these stores
    // settings or opens anything. A window closed without exporting still stores its settings.
    if (!m_pTask->canceled) {
        StoreSettings();
        OpenResults();
    }
    if (m_pUploader)
        m_pUploader->Abort();
    m_pUploader.reset();
    // Uses the answer taken above rather than a fresh count, so the cancelling and the hand-over
    // agree even if the run ends in between.
    if (!running)
        return;
    LogWarning() << "Export still running, its document is released when it ends";
    if (DeferredRelease* release = DeferredRelease::Current()) {
        // The predicate holds its own share of the task, since it is asked after this presenter
        // has gone.
        std::shared_ptr<sExportTask> task = m_pTask;
        release->Keep(m_pDocument, QStringLiteral("Export"), [task] { return task->running > 0; });
    }
}

void ExportProxy::SetTemplateIndex(int index)
{
    if (index != m_iTemplateIndex)
        m_iTemplateIndex = index;
}

QString ExportProxy::GetTexturePreview(const QString& path)
{
    // Empty results are cached as well, so an image that fails is tried and logged once, not at
    // each request.
    auto cached = m_previews.constFind(path);
    if (cached != m_previews.constEnd())
        return *cached;
    IImageManager* images = RunningImageManager();
    QString preview;
    if (images) {
        CatchExceptions([&] { preview = images->GetImageDataUrl(path, 256, 0); },
                        [&path](const QString& text) { LogWarning() << "No preview of" << path << text; });
    }
    m_previews.insert(path, preview);
    return preview;
}

// Lists the scene's used files that the image manager supports. Without a scene or an image
// manager the list stays empty.
void ExportProxy::BuildTextureList()
{
    IImageManager* images = RunningImageManager();
    if (!m_pScene || !images)
        return;
    QSet<QString> files;
    m_pScene->CollectUsedFiles(files);
    for (const QString& file : files) {
        if (images->IsSupportedImageFile(file))
            m_textures.push_back(std::make_unique<WhiteListTexture>(file, *this));
    }
    // By path as well, so that equal names keep one order from run to run.
    std::sort(m_textures.begin(), m_textures.end(), [](const auto& left, const auto& right) {
        // "Wood.png" and "wood.png" compare equal here, so their paths decide. The set delivers
        // the files in no fixed order.
        const int byName = left->GetName().compare(right->GetName(), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : left->GetPath() < right->GetPath();
    });
    // Filled after the sort, so that QML sees the sorted order. The objects remain owned by
    // m_textures.
    for (const auto& texture : m_textures)
        m_textureObjects.append(QVariant::fromValue<QObject*>(texture.get()));
}

// Missing keys fall back to the defaults given here, among them a size of 1024, opening the page,
// and not opening the folder.
void ExportProxy::ReadSettings()
{
    if (!m_pScene)
        return;
    const QVariantMap metadata = m_pScene->GetMetadata();
    const QString templateName = metadata.value("Export.Template").toString();
    // The template is found by name, since its index depends on the templates present now. Without
    // a match the index stays as it was.
    for (int i = 0; i < m_templates.size(); ++i) {
        if (m_templates[i].toMap().value("name").toString() == templateName) {
            m_iTemplateIndex = i;
            break;
        }
    }
    m_sExportPath = metadata.value("Export.Path").toString();
    m_pTitle->SetValue(metadata.value("Export.HtmlTitle").toString());
    m_pNoScript->SetValue(metadata.value("Export.CreateNoScriptTag", false).toBool());
    m_pCreateZip->SetValue(metadata.value("Export.CreateZipFile", false).toBool());
    m_pUseLowResolution->SetValue(metadata.value("Export.UseLowResolution", false).toBool());
    m_pUseSceneName->SetValue(metadata.value("Export.UseSceneName", false).toBool());
    m_pOpenHtml->SetValue(metadata.value("Export.OpenHtmlInBrowser", true).toBool());
    m_pOpenFolder->SetValue(metadata.value("Export.OpenExportedFolder", false).toBool());
    m_options.textureWhiteList = metadata.value("Export.TextureWhiteList").toStringList();
    // A stored number that is not in the list moves up to the next size, and text that is no
    // number becomes 0 and so selects 256.
    m_pSize->SetValue(SizeIndexOf(metadata.value("Export.TextureMaxResolution", 1024).toInt()));
}

void ExportProxy::StoreSettings()
{
    if (!m_pScene)
        return;
    // Starts from the scene's present metadata, so that keys of others survive the write.
    QVariantMap metadata = m_pScene->GetMetadata();
    metadata.insert("Export.Path", m_sExportPath);
    // With no valid template selected, the name stored earlier is kept.
    if (m_iTemplateIndex >= 0 && m_iTemplateIndex < m_templates.size())
        metadata.insert("Export.Template", m_templates[m_iTemplateIndex].toMap().value("name").toString());
    metadata.insert("Export.HtmlTitle", m_pTitle->GetValue());
    metadata.insert("Export.CreateNoScriptTag", m_pNoScript->GetValue());
    metadata.insert("Export.CreateZipFile", m_pCreateZip->GetValue());
    metadata.insert("Export.UseLowResolution", m_pUseLowResolution->GetValue());
    metadata.insert("Export.UseSceneName", m_pUseSceneName->GetValue());
    // Stored as pixels rather than as an index: index 3 is written as 2048, which SizeIndexOf
    // turns back into 3.
    metadata.insert("Export.TextureMaxResolution", 256 << std::clamp(m_pSize->GetValue(), 0, 5));
    metadata.insert("Export.OpenHtmlInBrowser", m_pOpenHtml->GetValue());
    metadata.insert("Export.OpenExportedFolder", m_pOpenFolder->GetValue());
    metadata.insert("Export.TextureWhiteList", m_options.textureWhiteList);
    m_pScene->SetMetadata(metadata);
}

void ExportProxy::OpenResults()
{
    // The folder is set once a file has been chosen, so it is empty if no export was ever started.
    if (m_sExportFolder.isEmpty())
        return;
    // The page is found again from the folder and the base name: "/out" and "page" give
    // "/out/page.html". An export for the server opens no page.
    if (!m_options.exportForServer && m_pOpenHtml->GetValue())
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QStringLiteral("%1/%2.html").arg(m_sExportFolder, m_options.name)));
    if (m_pOpenFolder->GetValue())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_sExportFolder));
}

// Returns true once a run has been started, not when it has finished; the end is told by
// exportDone. A dismissed dialog, a bad template index or an exception gives false.
bool ExportProxy::doExport(bool exportForServer, int templateIndex)
{
    bool started = false;
    CatchExceptions(
        [&] {
            if (templateIndex < 0 || templateIndex >= m_templates.size()) {
                ShowFailure(QStringLiteral("No page template is available."));
                return;
            }
            MainWindow* window = GetMainWindow();
            SaveDialog dialog(window, window ? window->GetFolderHistory() : std::weak_ptr<FolderHistory>());
            dialog.AddFormat(QStringLiteral("HTML Files"), {QStringLiteral("html")});
            if (m_pUseSceneName->GetValue()) {
                // Keeps the folder and replaces the file name: "/out/page.html" with the title
                // "House" proposes "/out/House".
                m_sExportPath = m_sExportPath.isEmpty()
                                    ? m_sTitle
                                    : QFileInfo(m_sExportPath).absolutePath() + QLatin1Char('/') + m_sTitle;
            }
            const QString file =
                dialog.GetSaveFileName(QStringLiteral("Export"), QStringLiteral("html"), m_sExportPath);
            if (file.isEmpty())
                return;
            // The unique connection keeps a second export from connecting the slot again, which
            // would show a write error twice.
            connect(this, &ExportProxy::saveFileException, this, &ExportProxy::onSaveFileException,
                    Qt::UniqueConnection);
            const QFileInfo info(file);
            m_sExportPath = file;
            m_sExportFolder = info.absolutePath();
            // Cut at the first dot, so "page.v2.html" exports under the name "page".
            m_options.name = info.fileName().section(QLatin1Char('.'), 0, 0);
            // Options not set here keep their values; the texture white list comes from the
            // metadata or from acceptTexturesList.
            m_options.exportForServer = exportForServer;
            m_options.createZip = m_pCreateZip->GetValue();
            m_options.supportHiDpi = !m_pUseLowResolution->GetValue();
            // Index 2 gives 256 << 2 = 1024 pixels. The clamp keeps the shift within the listed
            // sizes.
            m_options.maxTextureSize = 256 << std::clamp(m_pSize->GetValue(), 0, 5);
            m_options.textureSizeShift = 0;
            m_options.jpegQuality = 90;
            backgroundExport(templateIndex);
            started = true;
        },
        [this](const QString& text) { ShowFailure(text); });
    return started;
}

void ExportProxy::backgroundExport(int templateIndex)
{
    if (templateIndex < 0 || templateIndex >= m_templates.size())
        return;
    sRunInput input;
    input.templatePath = m_templates[templateIndex].toMap().value("html").toString();
    input.fill.title = m_pTitle->GetValue();
    input.fill.noScript = m_pNoScript->GetValue();
    // The automation server may edit the script while the run goes, so the run takes it now.
    if (m_pScene && m_pScene->GetNameParameter())
        input.fill.script = m_pScene->GetNameParameter()->GetValue();
    // Copied, so edits to the options during the run do not reach the pool thread.
    input.options = m_options;
    input.folder = m_sExportFolder;

    std::shared_ptr<sExportTask> task = m_pTask;
    ICoreInstance* document = m_pDocument;
    // Counted before the start, on this thread, so that a cancel or destruction right afterwards
    // already sees the run.
    ++task->running;
    // The lambda captures no presenter, which may be destroyed while the run goes on. It holds the
    // task, its own copy of the input, and the document, which the destructor passes to
    // DeferredRelease if the run is still going.
    StartPoolTask([task, document, input] {
        sRunOutcome outcome;
        try {
            if (!document)
                throw Exception(QStringLiteral("The document is gone."));
            outcome = WriteFiles(*document, input, task->canceled);
        } catch (...) {
            // Everything is caught, so that the count below is always taken back; otherwise the
            // run would look as if it were still going.
            outcome.failure = ExceptionText(std::current_exception());
        }
        LogInformation() << "exportDone" << (task->canceled ? "false" : "true");
        // The document may go from here on: nothing below reads it.
        --task->running;
        // Held across the post, so the presenter cannot finish its destructor between the test and
        // the call.
        std::lock_guard<std::mutex> lock(task->receiverMutex);
        if (ExportProxy* receiver = task->receiver) {
            PostToThreadOf(receiver,
                           [receiver, outcome] { receiver->OnRunEnded(outcome.writeError, outcome.failure); });
        }
    });
}

// Takes the outcome on the GUI thread: a write error goes out as a signal, a failure is shown in a
// box, then exportDone tells the result. Message boxes and connected slots may lead to the
// presenter's destruction, so the guard is tested after each of them before a member is touched.
void ExportProxy::OnRunEnded(const QString& writeError, const QString& failure)
{
    QPointer<ExportProxy> alive(this);
    if (!writeError.isEmpty())
        emit saveFileException(writeError);
    if (!alive)
        return;
    if (!failure.isEmpty()) {
        ShowFailure(failure);
        if (!alive)
            return;
        // A failure found by the run has not set the flag yet, unlike a write error, so it is set
        // before the result is told.
        m_pTask->canceled = true;
    }
    emit exportDone(!m_pTask->canceled);
    // Completes a cancel that had to wait for this run.
    if (alive)
        EndCancel();
}

void ExportProxy::ShowFailure(const QString& text)
{
    ShowErrorMessage(FailureTitle, text, GetMainWindow());
}

void ExportProxy::cancelExport()
{
    LogInformation() << "Export canceled" << (m_pTask->canceled ? "true" : "false");
    // The exchange lets one call through; further calls, and a cancel after a failed run, return
    // here.
    if (m_pTask->canceled.exchange(true))
        return;
    m_bCancelWaits = true;
    // Ends the cancel at once if no run is going. Otherwise this call does nothing and OnRunEnded
    // makes it again.
    EndCancel();
}

// Finishes a requested cancel when no run is left. Clearing the mark before the signal keeps a
// slot that calls back from ending it twice.
void ExportProxy::EndCancel()
{
    if (!m_bCancelWaits || m_pTask->running > 0)
        return;
    m_bCancelWaits = false;
    // Here, not on the pool: the uploader and its reply belong to this thread.
    if (m_pUploader)
        m_pUploader->Abort();
    emit exportDone(false);
}

void ExportProxy::onExportProgress(float value)
{
    emit progress(1, value);
}

void ExportProxy::onSaveFileException(QString text)
{
    ShowFailure(QStringLiteral("%1\n\nMake sure you have access rights to the export folder and there is enough free "
                               "space there.")
                    .arg(text));
}

// Sets the check marks from the accepted white list, which drops selections made since but not
// accepted.
void ExportProxy::prepareTexturesList()
{
    for (const auto& texture : m_textures) {
        texture->SetSelected(m_options.textureWhiteList.contains(texture->GetPath()));
        emit texture->changed();
    }
}

// Takes the check marks over as the new white list, in the order shown. The next run uses it, and
// StoreSettings saves it.
void ExportProxy::acceptTexturesList()
{
    QStringList list;
    for (const auto& texture : m_textures) {
        if (texture->IsSelected())
            list << texture->GetPath();
    }
    m_options.textureWhiteList = list;
}
