#pragma once

#include "IScene.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQuickWidget>
#include <QString>
#include <QVariantList>

#include <memory>
#include <set>
#include <vector>

class FolderHistory;
class ResourceImage;

// The resource manager window's presenter, published by the shell as "resManagerPresenter": one row per file the
// document used when it was made, sorted by name in any case, whose proposed names change through the window's
// own undo history and reach the document only at accept(), as one undo step. GUI thread.
class ResourceManagerProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList images READ GetImages CONSTANT)
    Q_PROPERTY(int selectionCount READ GetSelectionCount NOTIFY selectionChanged)
    Q_PROPERTY(bool canUndo READ CanUndo NOTIFY undoChanged)
    Q_PROPERTY(bool canRedo READ CanRedo NOTIFY undoChanged)

public:
    // The view parents the dialogs; the folder history is the main window's, never held past it.
    ResourceManagerProxy(QQuickWidget* view, std::weak_ptr<FolderHistory> history, IScene* scene);
    ~ResourceManagerProxy() override;

    ResourceManagerProxy(const ResourceManagerProxy&) = delete;
    ResourceManagerProxy& operator=(const ResourceManagerProxy&) = delete;

    QQuickWidget* GetView() const { return m_pView; }
    const std::weak_ptr<FolderHistory>& GetFolderHistory() const { return m_pHistory; }
    IScene* GetScene() const { return m_pScene; }

    // One ResourceImage per row, in row order.
    const QVariantList& GetImages() const { return m_images; }
    int GetSelectionCount() const { return static_cast<int>(m_selection.size()); }
    // A change set was applied and not undone.
    bool CanUndo() const;
    // A change set was undone and can be applied again.
    bool CanRedo() const;

    // A data URL of the picture at most 256 pixels on its longer side, "" when there is none. The first answer
    // for a path is kept while the presenter lives, whatever happens to the file.
    QString GetPreview(const QString& path);

    // With Control the row toggles; with Shift it is added; else it becomes the only one. A row outside the list
    // is never selected.
    Q_INVOKABLE void select(int index, int modifiers);
    // Asks for a picture file for the one selected row; nothing unless exactly one is selected.
    Q_INVOKABLE void changeFile();
    // Asks for a folder: every selected row then proposes the file of its stored name in that folder.
    Q_INVOKABLE void changeFolder();
    // The selected rows propose their stored names again.
    Q_INVOKABLE void reset();
    // The selected rows propose no file.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // Renames every changed row's file in the document as one undo step; nothing when no row changed. A failure
    // is logged and shown in a box; the rows and their history stay.
    Q_INVOKABLE void accept();

signals:
    void selectionChanged();
    void undoChanged();

private:
    struct sResourceChange
    {
        int row;
        QString before;
        QString after;
    };
    using ChangeSet = std::vector<sResourceChange>;

    // Drops what was undone, appends the set and applies it; nothing for an empty set.
    void Record(ChangeSet changes);
    // One change per selected row in row order, from its proposal to what the function makes of the row.
    template <class TAfter>
    ChangeSet ChangeSelected(TAfter after) const;
    ResourceImage& Row(int index) const { return *m_rows[static_cast<size_t>(index)]; }

    QPointer<QQuickWidget> m_pView;
    std::weak_ptr<FolderHistory> m_pHistory;
    QPointer<IScene> m_pScene;
    std::vector<std::unique_ptr<ResourceImage>> m_rows;
    QVariantList m_images;
    QMap<QString, QString> m_previews;
    std::set<int> m_selection;
    // The folder "Select Folder" opens on; empty until the first ask.
    QString m_sFolder;
    std::vector<ChangeSet> m_history;
    // How many change sets of the history are applied.
    size_t m_position = 0;
};
