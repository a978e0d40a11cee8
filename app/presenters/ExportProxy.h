#pragma once

#include "ContextPublication.h"
#include "ICoreInstance.h"
#include "IScene.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

class BooleanParamProxy;
class EnumParamProxy;
class QQmlContext;
class SimpleBooleanParam;
class SimpleEnumParam;
class SimpleStringParam;
class StringParamProxy;
class Uploader;
class WhiteListTexture;
struct sExportTask;

// The export window's presenter, made when the window opens and deleted when it closes. It publishes itself
// ("exportPresenter"), its ten parameter proxies ("exportParams"), the page templates ("exportTemplates") and the
// scene's textures for the white list ("exportTextures"); it reads its settings from the scene metadata's
// "Export." keys and writes them back at its end unless the run was cancelled or failed. The export runs on the
// pool; a presenter deleted while it runs hands the run to DeferredRelease::Current(), which keeps the document
// until it ends. The cloud export runs the exporter the same way and then uploads its shared data and preview to
// the service the setting "MivoCloudServer" names, from the GUI thread. GUI thread.
class ExportProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int templateIndex READ GetTemplateIndex WRITE SetTemplateIndex)

public:
    // document may be null: nothing is exported then. The title names the page file when useSceneName is on.
    ExportProxy(ICoreInstance* document, IScene* scene, QQmlContext* context, QString title);
    ~ExportProxy() override;

    ExportProxy(const ExportProxy&) = delete;
    ExportProxy& operator=(const ExportProxy&) = delete;

    ICoreInstance* GetDocument() const { return m_pDocument; }
    IScene* GetScene() const { return m_pScene; }
    const QString& GetTitle() const { return m_sTitle; }
    int GetTemplateIndex() const { return m_iTemplateIndex; }
    void SetTemplateIndex(int index);
    const sExportOptions& GetOptions() const { return m_options; }
    const QString& GetExportPath() const { return m_sExportPath; }
    // The service's admin page of the last upload; empty before one ends or when its reply named none.
    const QString& GetAdminLink() const { return m_sAdminLink; }
    // How long an upload may stay silent before it fails; for tests.
    void SetUploadInactivityTimeout(int milliseconds) { m_iUploadInactivityMs = milliseconds; }

    // A data URL of the picture at most 256 pixels on its longer side, "" when it cannot be read; asked once per
    // path.
    QString GetTexturePreview(const QString& path);

    // The sizes the texture limit offers: "256" ... "8192", entry i standing for 2^(i + 8) pixels.
    static const QStringList& TextureSizes();

signals:
    // type 1: the page export, 2: the upload; value 0 to 1.
    void progress(int type, float progrees);
    // A file of the run could not be written; the text says which and why.
    void saveFileException(QString text);
    // The run has ended; false when it failed or was cancelled.
    void exportDone(bool result);
    // The cloud export has its data; the upload follows on the next turn of the event loop.
    void send();

private slots:
    // Starts the run on the pool with what it reads copied now.
    void backgroundExport(int templateIndex);
    // Starts the cloud export's exporter on the pool.
    void backgroundCloudExport();
    void onExportProgress(float value);
    void onSaveFileException(QString text);
    void onUploaderProgress(double value);
    void onUploaderDone(QString id, QString secret);
    void onUploaderError(QString text);
    void onSend();

public:
    // Asks for the page file and starts the run; false when no file was chosen or no template is at the index
    // (a box says so).
    Q_INVOKABLE bool doExport(bool exportForServer, int templateIndex);
    // Exports for the cloud service and uploads the result; progress type 2 follows the upload, exportDone its end.
    Q_INVOKABLE void doCloudExport();
    // Cancels the run, and the upload once no run goes; ends at once with exportDone(false) when none runs. A second
    // call only logs.
    Q_INVOKABLE void cancelExport();
    // Open the admin link in the browser, or put it on the clipboard.
    Q_INVOKABLE void openCloudURL();
    Q_INVOKABLE void copyCloudURL();
    // Selects the entries on the white list; each entry emits changed().
    Q_INVOKABLE void prepareTexturesList();
    // The white list becomes the selected entries' paths in list order.
    Q_INVOKABLE void acceptTexturesList();

private:
    void BuildTextureList();
    void ReadSettings();
    void StoreSettings();
    void OpenResults();
    // The run's end on the GUI thread: the write error or failure box, then exportDone.
    void OnRunEnded(const QString& writeError, const QString& failure);
    void ShowFailure(const QString& text);
    // The cloud export's exporter has ended on the pool.
    void OnCloudExportEnded(const QByteArray& shareData, const QByteArray& previewData, const QString& failure);
    // The cancel's end once no run goes: the upload aborted, then exportDone(false).
    void EndCancel();

    QPointer<ICoreInstance> m_pDocument;
    QPointer<IScene> m_pScene;
    QString m_sTitle;
    QVariantList m_templates;
    int m_iTemplateIndex = 0;
    // The parameters before their proxies, which therefore go first.
    std::unique_ptr<SimpleStringParam> m_pTitle;
    std::unique_ptr<SimpleBooleanParam> m_pUseSceneName;
    std::unique_ptr<SimpleBooleanParam> m_pNoScript;
    std::unique_ptr<SimpleBooleanParam> m_pCreateZip;
    std::unique_ptr<SimpleBooleanParam> m_pUseLowResolution;
    std::unique_ptr<SimpleEnumParam> m_pSize;
    std::unique_ptr<SimpleBooleanParam> m_pOpenHtml;
    std::unique_ptr<SimpleBooleanParam> m_pOpenFolder;
    std::vector<std::unique_ptr<QObject>> m_proxies;
    QVariantMap m_params;
    QString m_sExportPath;
    // Empty until a run chose its page file.
    QString m_sExportFolder;
    sExportOptions m_options;
    QVariantList m_textureObjects;
    std::vector<std::unique_ptr<WhiteListTexture>> m_textures;
    QMap<QString, QString> m_previews;
    // The cancel flag and the running count, shared with the runs on the pool.
    std::shared_ptr<sExportTask> m_pTask;
    // cancelExport found a run going: once none runs, exportDone(false) follows once more.
    bool m_bCancelWaits = false;
    // The service's base address as the setting gives it, and what the cloud export hands the upload.
    QString m_sServerBase;
    QByteArray m_shareData;
    QByteArray m_previewData;
    std::unique_ptr<Uploader> m_pUploader;
    QString m_sAdminLink;
    int m_iUploadInactivityMs;
    ContextPublication m_publication;
};
