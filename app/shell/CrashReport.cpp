/*
 * Keeps the log of a crashed run beside its dump and asks the user to send both. The dump's path
 * supplies the folder and the copy's name, and the same two values then fill the message, so the
 * text matches what was copied.
 */
#include "CrashReport.h"

#include "HeadlessPlatform.h"
#include "MsgBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

void ShowCrashReport(const QString& dumpPath, const QString& productName, const QString& logFileName,
                     const QString& supportAddress)
{
    const QFileInfo dump(dumpPath);
    const QString folder = QDir::toNativeSeparators(dump.absolutePath());
    // Only the last suffix is dropped, so "a.b.dmp" gives "a.b_log.txt".
    const QString logCopyName = dump.completeBaseName() + QStringLiteral("_log.txt");
    // QFile::copy does not overwrite: a copy already there under this name stays as it is.
    QFile::copy(folder + QLatin1Char('/') + logFileName, folder + QLatin1Char('/') + logCopyName);

    // With no screen there is no file browser to show, and a console browser must not take over the terminal.
    if (!IsHeadlessPlatform())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));

    const QString title = QStringLiteral("Something went wrong and %1 has crashed.").arg(productName);
    const QString text = QStringLiteral("Please open the folder:\n\n%1\n\nThen send the following files to "
                                        "%2:\n\n%3\n%4\n\nSorry about that.")
                             .arg(folder, supportAddress, dump.fileName(), logCopyName);
    ui::MsgBox(QStringLiteral("Fatal Error"), title, text, nullptr).Error([](ui::MsgBox::Result) {});
}
