/*
 * Lets the user propose new paths for the files a scene uses and applies them together at the end.
 * The constructor makes the rows once; select() decides which of them the editing calls act on.
 * Each edit is built as a change set and goes through Record, which appends it to the history and
 * lets redo() apply it, so first application and redo share one path. The scene is written only in
 * accept(), which compares each row's stored and proposed paths and does not consult the history.
 */
#include "ResourceManagerProxy.h"

#include "MsgBox.h"
#include "OpenDialog.h"
#include "ResourceImage.h"

#include "CatchExceptions.h"
#include "IApplicationContext.h"
#include "IImageManager.h"
#include "IScene.h"
#include "Loggers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QQuickWidget>
#include <QSet>

#include <algorithm>

namespace {

// Any letter case first; the exact text keeps names that differ only in case in one order.
bool NameBefore(const QString& left, const QString& right)
{
    // The exact comparison breaks ties: "a.png" and "A.png" are equal without case, and std::sort
    // alone would leave their order open.
    const int caseless = QString::compare(left, right, Qt::CaseInsensitive);
    return caseless != 0 ? caseless < 0 : left < right;
}

QString FileNameOf(QString path)
{
    // Documents made on Windows store backslashes.
    return QFileInfo(path.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

QString FullPath(const QString& path)
{
    const IApplicationContext* context = RunningApplicationContext();
    return context ? context->GetFullResourcePath(path) : path;
}

} // namespace

ResourceManagerProxy::ResourceManagerProxy(QQuickWidget* view, std::weak_ptr<FolderHistory> history, IScene* scene)
    : m_pView(view), m_pHistory(std::move(history)), m_pScene(scene)
{
    QSet<QString> files;
    if (scene)
        scene->CollectUsedFiles(files);
    // A QSet has no order to rely on, so the names are sorted before rows are made; from then on a
    // row's index is its identity in the selection and the history.
    QStringList names(files.cbegin(), files.cend());
    std::sort(names.begin(), names.end(), NameBefore);
    for (const QString& name : names) {
        m_rows.push_back(std::make_unique<ResourceImage>(name, this));
        // A plain pointer to a row that m_rows owns. It stays valid because rows are neither added
        // nor removed after the constructor.
        m_images.append(QVariant::fromValue<QObject*>(m_rows.back().get()));
    }
}

// Defined here because destroying the rows needs the complete ResourceImage, which the header only
// declares.
ResourceManagerProxy::~ResourceManagerProxy() = default;

bool ResourceManagerProxy::CanUndo() const
{
    return m_position != 0 && m_position <= m_history.size();
}

bool ResourceManagerProxy::CanRedo() const
{
    return m_position < m_history.size();
}

QString ResourceManagerProxy::GetPreview(const QString& path)
{
    auto cached = m_previews.constFind(path);
    if (cached != m_previews.constEnd())
        return *cached;
    QString preview;
    if (IImageManager* images = RunningImageManager(); images && !path.isEmpty()) {
        CatchExceptions([&] { preview = images->GetImageDataUrl(FullPath(path), 256, 0); },
                        [&path](const QString& text) { LogWarning() << "No preview of" << path << text; });
    }
    // An empty result is stored too, so a picture that fails to load is tried and logged once, not
    // at every read.
    m_previews.insert(path, preview);
    return preview;
}

void ResourceManagerProxy::select(int index, int modifiers)
{
    const bool inRange = index >= 0 && index < static_cast<int>(m_rows.size());
    if (modifiers & Qt::ControlModifier) {
        // erase() returns how many entries it removed: 1 means the row was selected and is now
        // off, 0 means it was not and goes in if it is in range. Control is tested first and so
        // wins over Shift.
        if (!m_selection.erase(index) && inRange)
            m_selection.insert(index);
    } else {
        // Runs even for an index outside the list, so a plain select(-1, 0) clears the selection.
        if (!(modifiers & Qt::ShiftModifier))
            m_selection.clear();
        if (inRange)
            m_selection.insert(index);
    }
    for (size_t row = 0; row < m_rows.size(); ++row)
        m_rows[row]->SetSelected(m_selection.count(static_cast<int>(row)) != 0);
    emit selectionChanged();
}

void ResourceManagerProxy::changeFile()
{
    if (m_selection.size() != 1)
        return;
    const int index = *m_selection.begin();
    OpenDialog dialog(m_pView, m_pHistory);
    if (IImageManager* images = RunningImageManager()) {
        for (const sImageLoaderInfo& loader : images->GetLoaderInfos())
            dialog.AddFormat(loader.description, loader.extensions);
    }
    const QString chosen =
        dialog.GetOpenFileName(QStringLiteral("Select File"), QString(), FullPath(Row(index).GetNewPath()));
    // The rows and the selection stay while the dialog runs: both are the presenter's alone.
    if (!chosen.isEmpty())
        Record({{index, Row(index).GetNewPath(), chosen}});
}

void ResourceManagerProxy::changeFolder()
{
    // Only the first ask takes its start from the lowest selected row; later ones open on the
    // folder chosen last.
    if (m_sFolder.isEmpty() && !m_selection.empty())
        m_sFolder = QFileInfo(Row(*m_selection.begin()).GetNewPath()).absolutePath();
    const QString folder =
        QFileDialog::getExistingDirectory(m_pView, QStringLiteral("Select Folder"), m_sFolder,
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    m_sFolder = folder;
    Record(ChangeSelected([&folder](const ResourceImage& row) {
        // The file name comes from the stored path, so it works for a cleared row as well:
        // "C:\pics\a.png" with the folder "/home/u" gives "/home/u/a.png".
        return QDir::toNativeSeparators(QStringLiteral("%1/%2").arg(folder, FileNameOf(row.GetOldPath())));
    }));
}

void ResourceManagerProxy::reset()
{
    Record(ChangeSelected([](const ResourceImage& row) { return row.GetOldPath(); }));
}

void ResourceManagerProxy::clear()
{
    Record(ChangeSelected([](const ResourceImage&) { return QString(); }));
}

void ResourceManagerProxy::undo()
{
    if (!CanUndo())
        return;
    // m_position counts the applied sets, so after the decrement it is the index of the last one
    // applied.
    --m_position;
    for (const sResourceChange& change : m_history[m_position])
        Row(change.row).SetNewPath(change.before);
    emit undoChanged();
}

void ResourceManagerProxy::redo()
{
    if (!CanRedo())
        return;
    for (const sResourceChange& change : m_history[m_position])
        Row(change.row).SetNewPath(change.after);
    // Moved on only after the set is applied, since until then it is the index of the set being
    // applied.
    ++m_position;
    emit undoChanged();
}

void ResourceManagerProxy::accept()
{
    QMap<QString, QString> renames;
    for (const std::unique_ptr<ResourceImage>& row : m_rows) {
        // A cleared row takes part too, with an empty new name.
        if (row->GetNewPath() != row->GetOldPath())
            renames.insert(row->GetOldPath(), row->GetNewPath());
    }
    if (renames.isEmpty() || !m_pScene)
        return;
    CatchExceptions([&] { m_pScene->UpdateFileNames(renames); },
                    [this](const QString& text) {
                        LogError() << "Unable to update file names:" << text;
                        ShowErrorMessage(QStringLiteral("Error"), text, m_pView);
                    });
}

void ResourceManagerProxy::Record(ChangeSet changes)
{
    // Returning here also keeps the undone sets available for redo when nothing was selected.
    if (changes.empty())
        return;
    // With three sets of which two are undone, m_position is 1: the history is cut to one set, the
    // new one becomes index 1, and redo() applies it and moves the position to 2.
    m_history.resize(std::min(m_position, m_history.size()));
    m_history.push_back(std::move(changes));
    redo();
}

template <class TAfter>
ResourceManagerProxy::ChangeSet ResourceManagerProxy::ChangeSelected(TAfter after) const
{
    ChangeSet changes;
    // Each selected row gets a change even if its proposal stays the same, so the set is empty
    // only when nothing is selected.
    for (const int index : m_selection)
        changes.push_back({index, Row(index).GetNewPath(), after(Row(index))});
    return changes;
}
