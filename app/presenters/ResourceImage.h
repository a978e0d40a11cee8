#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ResourceManagerProxy;

// One file the document refers to, a row of the resource manager: the name as stored, the name the row now
// proposes, whether the proposed file exists, and whether the row shows as selected. GUI thread.
class ResourceImage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool status READ GetStatus WRITE SetStatus NOTIFY changed)
    Q_PROPERTY(QString oldPath READ GetOldPath CONSTANT)
    Q_PROPERTY(QString newPath READ GetNewPath WRITE SetNewPathOnly NOTIFY changed)
    Q_PROPERTY(QString preview READ GetPreview NOTIFY changed)
    Q_PROPERTY(bool selected READ IsSelected WRITE SetSelected NOTIFY selectionChanged)

public:
    // Proposes the path itself, with its status; not selected.
    ResourceImage(const QString& path, ResourceManagerProxy* owner);

    bool GetStatus() const { return m_bStatus; }
    void SetStatus(bool status);
    const QString& GetOldPath() const { return m_sOldPath; }
    const QString& GetNewPath() const { return m_sNewPath; }
    // QML's write: the status stays as it was.
    void SetNewPathOnly(const QString& path);
    // The proposal with its status, and changed() in every case.
    void SetNewPath(const QString& path);
    // The owner's preview of the proposed file; "" once the owner is gone.
    QString GetPreview() const;
    bool IsSelected() const { return m_bSelected; }
    // Only the row's look: the owner's selection does not follow.
    void SetSelected(bool selected);

    // Whether the file the path names exists once a resource path is resolved.
    static bool FileExists(const QString& path);

signals:
    void changed();
    void selectionChanged();

private:
    QPointer<ResourceManagerProxy> m_pOwner;
    const QString m_sOldPath;
    QString m_sNewPath;
    bool m_bStatus;
    bool m_bSelected = false;
};
