/*
 * Turns the format lists that QML passes into Qt filter text, runs the static QFileDialog
 * functions and keeps the last file chosen in QSettings. The joined filter text does two jobs: the
 * dialog shows it and, through makePathKey, it selects the settings entry. Changing how it is
 * built therefore loses touch with paths already stored. Opening and saving follow the same order:
 * build the text, find a start with loadLastPath, ask, and call saveLastPath once a file is
 * chosen.
 */
#include "QmlFileDialogs.h"

#include "ScreenPlacement.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJSValue>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

// QML hands nested arrays over as lists, or as script values where it could not convert them.
QVariantList EntryList(const QVariant& entry)
{
    const QVariant value = entry.userType() == qMetaTypeId<QJSValue>() ? entry.value<QJSValue>().toVariant() : entry;
    if (value.userType() != QMetaType::QVariantList && value.userType() != QMetaType::QStringList)
        return {};
    // A QStringList becomes a list of QString variants here, so one check of the first element
    // covers both kinds.
    const QVariantList list = value.toList();
    if (list.isEmpty() || list.first().userType() != QMetaType::QString)
        return {};
    return list;
}

// The store of the application's own settings (ISettings), which the main window's folder history reads: the program
// names no organisation of its own, so a bare QSettings would be a second file.
const char SettingsOrganization[] = "VeySoftware";
const char SettingsApplication[] = "Mivo";

// Empty when the platform reports no desktop location, since value(0) tolerates an empty list.
QString DesktopFolder()
{
    return QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
}

} // namespace

QString QmlFileDialogs::openFileDialog(const QString& title, const QString& current, const QList<QVariant>& filters,
                                       QWidget* parent)
{
    QStringList filterTexts;
    for (const QVariant& entry : filters) {
        const QVariantList list = EntryList(entry);
        if (list.isEmpty())
            continue;
        QStringList patterns;
        // Index 0 is the name. ["Images", "png", "jpg"] gives "Images (*.png *.jpg)"; a name alone
        // gives "Empty ()" and stays in the list.
        for (int i = 1; i < list.size(); ++i)
            patterns.append(QStringLiteral("*.") + list.at(i).toString());
        filterTexts.append(QStringLiteral("%1 (%2)").arg(list.first().toString(), patterns.join(QLatin1Char(' '))));
    }
    const QString filter = filterTexts.join(QStringLiteral(";;"));
    QString start = loadLastPath(filter, current);
    if (start.isEmpty())
        start = DesktopFolder();

    const QString chosen = QFileDialog::getOpenFileName(parent, title, start, filter);
    // Returning before saveLastPath keeps the earlier remembered file after a cancel.
    if (chosen.isEmpty())
        return {};
    const QString path = QDir::toNativeSeparators(chosen);
    saveLastPath(filter, path);
    return path;
}

QString QmlFileDialogs::saveFileDialog(const QString& title, const QString& current, const QList<QVariant>& filters,
                                       QWidget* parent)
{
    QStringList filterTexts;
    QStringList suffixes;
    for (const QVariant& entry : filters) {
        const QVariantList list = EntryList(entry);
        if (list.size() < 2)
            continue;
        const QString extension = list.at(1).toString();
        filterTexts.append(QStringLiteral("%1 (*.%2)").arg(list.first().toString(), extension));
        // Grows in step with filterTexts, so an index found here also picks the filter text. Only
        // this copy is lowercased: "DAE" matches "dae" while the dialog still shows "*.DAE".
        suffixes.append(extension.toLower());
    }
    const QString filter = filterTexts.join(QStringLiteral(";;"));
    QString path = loadLastPath(filter, current);

    QString preferred;
    if (!path.isEmpty())
        preferred = QFileInfo(path).suffix().toLower();
    else if (suffixes.contains(QLatin1String("png")))
        preferred = QStringLiteral("png");
    else if (suffixes.contains(QLatin1String("dae")))
        preferred = QStringLiteral("dae");
    // An unknown or empty suffix gives index -1, which max turns into 0, the first format. With no
    // formats at all, value() gives an empty string and nothing is pre-selected.
    QString selectedFilter = filterTexts.value(std::max(0, int(suffixes.indexOf(preferred))));

    // loadLastPath returns a non-empty current unchanged, so a path that differs from it came from
    // the settings and is cut to its folder. A current given by the caller keeps its file name.
    if (path.isEmpty())
        path = DesktopFolder();
    else if (path != current)
        path = QDir::toNativeSeparators(QFileInfo(path).absolutePath());

    const QString chosen = QFileDialog::getSaveFileName(parent, title, path, filter, &selectedFilter);
    if (chosen.isEmpty())
        return {};
    const QString result = QDir::toNativeSeparators(chosen);
    saveLastPath(filter, result);
    return result;
}

QString QmlFileDialogs::openFolderDialog(const QString& title, const QString& current, QWidget* parent)
{
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(
        parent, title, current, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
}

QString QmlFileDialogs::loadLastPath(const QString& filters, const QString& current)
{
    if (!current.isEmpty())
        return current;
    return QSettings(QLatin1String(SettingsOrganization), QLatin1String(SettingsApplication))
        .value(makePathKey(filters))
        .toString();
}

void QmlFileDialogs::saveLastPath(const QString& filters, const QString& path)
{
    // The entry stored before stays as it was.
    if (IsNetworkPath(path))
        return;
    QSettings(QLatin1String(SettingsOrganization), QLatin1String(SettingsApplication))
        .setValue(makePathKey(filters), path);
}

QString QmlFileDialogs::makePathKey(const QString& filters)
{
    return FolderSettingsKey(filters);
}
