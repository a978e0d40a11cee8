// The export window's cloud export: the exporter on the pool, then the upload on the GUI thread.
#include "ExportProxy.h"

#include "ExportTask.h"
#include "Exceptions.h"
#include "IApplicationContext.h"
#include "ISettings.h"
#include "Loggers.h"
#include "MainWindow.h"
#include "MsgBox.h"
#include "PoolTasks.h"
#include "ProductVersion.h"
#include "SimpleEnumParam.h"
#include "SimpleStringParam.h"
#include "ThreadCalls.h"
#include "Uploader.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <algorithm>

namespace {

const QString CloudFailureTitle = QStringLiteral("Error uploading scene to the cloud");
// A reserved name that never answers: the service is the user's to name.
const QString DefaultCloudServer = QStringLiteral("https://cloud.mivo.example");
const QString Redacted = QStringLiteral("<redacted>");

// The address as logs and boxes show it: a password in it stays out.
QString WithoutUserInfo(const QString& address)
{
    return QUrl(address).adjusted(QUrl::RemoveUserInfo).toString();
}

// The reply holds the upload's secret, so it travels encrypted, or stays on this machine.
bool IsSecureCloudServer(const QString& address)
{
    const QUrl url(address);
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    const QString host = url.host();
    return url.scheme() == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost"));
}

// One segment of the admin link; "" for a value that would not stay one (a dot segment climbs out of its place).
QString LinkSegment(const QString& value)
{
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        return QString();
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

void ExportProxy::doCloudExport()
{
    IApplicationContext* application = RunningApplicationContext();
    ISettings* settings = application ? application->GetSettings() : nullptr;
    m_sServerBase = settings ? settings->GetValue(QStringLiteral("MivoCloudServer"), DefaultCloudServer).toString()
                             : DefaultCloudServer;
    LogInformation() << "Cloud server" << WithoutUserInfo(m_sServerBase);
    connect(this, &ExportProxy::send, this, &ExportProxy::onSend,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    m_options.maxTextureSize = 256 << std::clamp(m_pSize->GetValue(), 0, 5);
    backgroundCloudExport();
}

void ExportProxy::backgroundCloudExport()
{
    std::shared_ptr<sExportTask> task = m_pTask;
    ICoreInstance* document = m_pDocument;
    const sExportOptions options = m_options;
    ++task->running;
    StartPoolTask([task, document, options] {
        QByteArray shareData;
        QByteArray previewData;
        QString failure;
        try {
            if (!document)
                throw Exception(QStringLiteral("The document is gone."));
            const QVariantMap result = document->ExportWeb(QByteArray(), options);
            shareData = result.value(QStringLiteral(":share-with-us")).toByteArray();
            previewData = result.value(QStringLiteral(":preview")).toByteArray();
        } catch (...) {
            failure = ExceptionText(std::current_exception());
        }
        // The document may go from here on: nothing below reads it.
        --task->running;
        std::lock_guard<std::mutex> lock(task->receiverMutex);
        if (ExportProxy* receiver = task->receiver) {
            PostToThreadOf(receiver, [receiver, shareData, previewData, failure] {
                receiver->OnCloudExportEnded(shareData, previewData, failure);
            });
        }
    });
}

void ExportProxy::OnCloudExportEnded(const QByteArray& shareData, const QByteArray& previewData, const QString& failure)
{
    m_shareData = shareData;
    m_previewData = previewData;
    if (m_pTask->canceled) {
        EndCancel();
        return;
    }
    if (!failure.isEmpty()) {
        onUploaderError(failure);
        return;
    }
    emit send();
}

void ExportProxy::onSend()
{
    // A cancel between the export's end and this turn.
    if (m_pTask->canceled)
        return;
    if (m_shareData.isEmpty() || m_previewData.isEmpty()) {
        onUploaderError(QStringLiteral("Unknown content error"));
        return;
    }
    if (!IsSecureCloudServer(m_sServerBase)) {
        onUploaderError(
            QStringLiteral("The cloud server address must use https: %1").arg(WithoutUserInfo(m_sServerBase)));
        return;
    }
    if (m_pUploader)
        m_pUploader->Abort();
    m_pUploader = std::make_unique<Uploader>(QUrl(QStringLiteral("%1/upload").arg(m_sServerBase)));
    m_pUploader->SetInactivityTimeout(m_iUploadInactivityMs);
    connect(m_pUploader.get(), &Uploader::progress, this, &ExportProxy::onUploaderProgress);
    connect(m_pUploader.get(), &Uploader::done, this, &ExportProxy::onUploaderDone);
    connect(m_pUploader.get(), &Uploader::error, this, &ExportProxy::onUploaderError);
    const QString version =
        QStringLiteral("%1.%2.%3").arg(ProductVersionMajor).arg(ProductVersionMinor).arg(ProductVersionBuild);
    m_pUploader->Upload(m_shareData, m_previewData, m_pTitle->GetValue(), version, true);
}

void ExportProxy::onUploaderProgress(double value)
{
    emit progress(2, float(value));
}

void ExportProxy::onUploaderDone(QString id, QString secret)
{
    LogInformation() << "onUploaderDone" << id << (secret.isEmpty() ? QString() : Redacted);
    const QString idSegment = LinkSegment(id);
    const QString secretSegment = LinkSegment(secret);
    if (idSegment.isEmpty() || secretSegment.isEmpty()) {
        m_sAdminLink.clear();
        LogInformation() << "Admin link" << m_sAdminLink;
    } else {
        m_sAdminLink = QStringLiteral("%1/admin/%2/%3").arg(m_sServerBase, idSegment, secretSegment);
        LogInformation() << "Admin link"
                         << QStringLiteral("%1/admin/%2/%3").arg(WithoutUserInfo(m_sServerBase), idSegment, Redacted);
    }
    emit exportDone(!m_pTask->canceled);
}

void ExportProxy::onUploaderError(QString text)
{
    LogInformation() << "Uploader error:" << text;
    // Set at once, so that a window closed while the box shows stores nothing either.
    m_pTask->canceled = true;
    QPointer<ExportProxy> alive(this);
    ShowErrorMessage(CloudFailureTitle, text, GetMainWindow());
    if (!alive)
        return;
    // After the box, from the event loop; dropped when the presenter is gone by then.
    std::shared_ptr<sExportTask> task = m_pTask;
    PostToThreadOf(this, [this, task] {
        task->canceled = true;
        emit exportDone(false);
    });
}

void ExportProxy::openCloudURL()
{
    QDesktopServices::openUrl(QUrl(m_sAdminLink, QUrl::TolerantMode));
}

void ExportProxy::copyCloudURL()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_sAdminLink);
}
