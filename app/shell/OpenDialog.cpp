/*
 * Collects file formats and runs Qt's open dialog with them, starting in the folder last used for
 * the same list. AddFormat has to be called before GetOpenFileName, which returns an empty path at
 * once when there are no formats. The combined filter text serves both the dialog and the folder
 * memory, which is held weakly and may be gone at either use.
 */
#include "OpenDialog.h"

#include "FolderHistory.h"

#include "StandardLocations.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// {"obj", "ply"} gives "*.obj *.ply".
QString Patterns(const QStringList& suffixes)
{
    QStringList patterns;
    for (const QString& suffix : suffixes)
        patterns.append(QStringLiteral("*.") + suffix);
    return patterns.join(QLatin1Char(' '));
}

} // namespace

OpenDialog::OpenDialog(QWidget* parent, std::weak_ptr<FolderHistory> history)
    : m_pParent(parent), m_pHistory(std::move(history))
{
}

void OpenDialog::AddFormat(const QString& description, const QString& suffix)
{
    AddFormat(description, QStringList{suffix});
}

void OpenDialog::AddFormat(const QString& description, const QStringList& suffixes)
{
    m_formats.append({QStringLiteral("%1 (%2)").arg(description, Patterns(suffixes)), suffixes});
    // Sorting after each addition makes the filter text, and so the memory key, independent of the
    // order in which formats with different texts were added.
    SortFileFormats(m_formats);
}

QString OpenDialog::BuildFilter() const
{
    QStringList suffixes;
    QStringList filters;
    for (const sFileFormat& format : m_formats) {
        // A suffix shared by two formats appears twice in the combined pattern list.
        suffixes.append(format.suffixes);
        filters.append(format.filter);
    }
    return QStringLiteral("All Supported Formats (%1);;").arg(Patterns(suffixes)) + filters.join(QStringLiteral(";;"));
}

int OpenDialog::FindFormat(const QString& text) const
{
    return FindFileFormat(m_formats, text);
}

QString OpenDialog::GetOpenFileName(const QString& caption, const QString& selectedFormat, const QString& startPath)
{
    if (m_formats.isEmpty())
        return {};
    // Accepts a suffix or a whole filter text; when nothing matches, the preselected filter stays
    // empty.
    const int selected = FindFormat(selectedFormat);
    QString selectedFilter = selected >= 0 ? m_formats[selected].filter : QString();
    // The filter is also the folder memory's key, so every list of formats remembers its own folder.
    const QString filter = BuildFilter();
    QString start = startPath;
    if (start.isEmpty()) {
        const std::shared_ptr<FolderHistory> history = m_pHistory.lock();
        start = history ? history->GetFolder(filter) : QDir::toNativeSeparators(StandartDesktopLocation());
    }

    const QString chosen = QFileDialog::getOpenFileName(m_pParent, caption, start, filter, &selectedFilter);
    // A file whose last suffix belongs to no format is treated like a cancelled dialog: the result
    // is empty and the folder is not remembered. For "a.obj.gz" the suffix tested is "gz".
    if (chosen.isEmpty() || FindFormat(QFileInfo(chosen).suffix()) < 0)
        return {};
    const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    // Locked anew: the window that owns the history may have gone while the dialog was open.
    if (const std::shared_ptr<FolderHistory> history = m_pHistory.lock())
        history->SetPath(filter, path);
    return path;
}
