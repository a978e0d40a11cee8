#pragma once

#include <QObject>
#include <QString>

// One name and value pair of the metadata editor, both as text.
class MetadataValue : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ GetName WRITE SetName NOTIFY changed)
    Q_PROPERTY(QString value READ GetValue WRITE SetValue NOTIFY changed)

public:
    MetadataValue(QString name, QString value);

    const QString& GetName() const;
    const QString& GetValue() const;
    // A different text is stored and emits changed(); the same one does nothing.
    void SetName(const QString& name);
    void SetValue(const QString& value);

signals:
    void changed();

private:
    QString m_sName;
    QString m_sValue;
};
