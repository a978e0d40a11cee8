#pragma once

#include <QObject>
#include <QString>

class ExportProxy;

// One texture file of the export window's white list: whether the export keeps it at up to 8192 pixels per side.
// Owned by its presenter. GUI thread.
class WhiteListTexture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ GetPath CONSTANT)
    Q_PROPERTY(QString name READ GetName CONSTANT)
    Q_PROPERTY(bool selected READ IsSelected WRITE SetSelected NOTIFY changed)
    Q_PROPERTY(QString preview READ GetPreview CONSTANT)

public:
    // The name is the path's file name. owner gives the preview and must outlive the entry.
    WhiteListTexture(QString path, ExportProxy& owner);

    const QString& GetPath() const { return m_sPath; }
    const QString& GetName() const { return m_sName; }
    bool IsSelected() const { return m_bSelected; }
    // Emits changed() only when the value changes.
    void SetSelected(bool selected);
    // The owner's preview of the path; "" when the picture cannot be read.
    QString GetPreview() const;

signals:
    void changed();

private:
    ExportProxy& m_owner;
    const QString m_sPath;
    const QString m_sName;
    bool m_bSelected = false;
};
