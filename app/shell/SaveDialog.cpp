/*
 * Runs one save question: GetSaveFileName picks a start path and a format to preselect, shows the
 * dialog, completes the name and records it in the history. The filter text, built before sorting,
 * is both the dialog's list and the history's key, while lookups by index run on the sorted list.
 * The history is held weakly and locked twice, before and after the dialog.
 */
#include "SaveDialog.h"

#include "FolderHistory.h"

#include "Loggers.h"
#include "StandardLocations.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

SaveDialog::SaveDialog(QWidget* parent, std::weak_ptr<FolderHistory> history)
    : m_pParent(parent), m_pHistory(std::move(history))
{
}

void SaveDialog::AddFormat(const QString& description, const QStringList& suffixes)
{
    // One entry per suffix lets the filter in use stand for a single suffix: "Image" with png and
    // jpg gives "Image (*.png)" and "Image (*.jpg)".
    for (const QString& suffix : suffixes)
        m_formats.append({QStringLiteral("%1 (*.%2)").arg(description, suffix), QStringList{suffix}});
}

QString SaveDialog::BuildFilter() const
{
    QStringList filters;
    for (const sFileFormat& format : m_formats)
        filters.append(format.filter);
    return filters.join(QStringLiteral(";;"));
}

int SaveDialog::IndexOfFormat(const QString& text) const
{
    return FindFileFormat(m_formats, text);
}

QString SaveDialog::GetSaveFileName(const QString& caption, const QString& defaultSuffix, const QString& proposedPath)
{
    if (m_formats.isEmpty())
        return {};
    LogInformation()
        << QStringLiteral("Save dialog: proposed path '%1', default suffix '%2'").arg(proposedPath, defaultSuffix);
    // The filter is also the folder memory's key, so every list of formats remembers its own folder.
    const QString filter = BuildFilter();
    // Sorting must follow BuildFilter, whose text depends on the order, and precede the lookups,
    // whose indexes count in the sorted list.
    SortFileFormats(m_formats);

    QString start;
    int index = -1;
    {
        // Not held while the dialog runs: the window that owns the history may go meanwhile.
        const std::shared_ptr<FolderHistory> history = m_pHistory.lock();
        const QString rememberedFolder =
            history ? history->GetFolder(filter) : QDir::toNativeSeparators(StandartDesktopLocation());
        start = rememberedFolder;
        if (!proposedPath.isEmpty()) {
            const QFileInfo proposed(proposedPath);
            // QFileInfo::path() is "." for a bare name such as "a.png", which therefore goes into
            // the remembered folder.
            const bool hasFolder = !proposed.path().isEmpty() && proposed.path() != QLatin1String(".");
            start = hasFolder ? proposedPath : QDir(rememberedFolder).filePath(proposed.completeBaseName());
            const QString suffix = QFileInfo(start).suffix();
            if (!suffix.isEmpty())
                index = IndexOfFormat(suffix);
        }
        if (index == -1 && history) {
            const QString rememberedSuffix = QFileInfo(history->GetPath(filter)).suffix();
            if (!rememberedSuffix.isEmpty())
                index = IndexOfFormat(rememberedSuffix);
        }
    }
    if (index == -1)
        index = IndexOfFormat(defaultSuffix);
    // Entry 0 exists, because an empty list has already returned.
    QString selectedFilter = m_formats[index >= 0 ? index : 0].filter;

    QString name = QFileDialog::getSaveFileName(m_pParent, caption, start, filter, &selectedFilter);
    if (name.isEmpty())
        return {};
    // With "PNG (*.png)" in use, "photo" becomes "photo.png", and "photo.v2" becomes
    // "photo.v2.png" when no format has the suffix v2.
    if (IndexOfFormat(QFileInfo(name).suffix()) == -1) {
        for (const sFileFormat& format : m_formats) {
            if (format.filter != selectedFilter)
                continue;
            const QString suffix = QLatin1Char('.') + format.suffixes.value(0);
            if (!name.endsWith(suffix))
                name += suffix;
            break;
        }
    }
    name = QDir::toNativeSeparators(name);
    // If the history went away during the dialog, the name is still returned but not remembered.
    if (const std::shared_ptr<FolderHistory> history = m_pHistory.lock())
        history->SetPath(filter, name);
    return name;
}
