#pragma once

#include <QObject>
#include <QString>

// What the About dialog shows: the program's version and the copyright year. close() asks the dialog to close.
class AboutPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version READ GetVersion CONSTANT)
    Q_PROPERTY(int year READ GetYear CONSTANT)

public:
    explicit AboutPresenter(QObject* parent = nullptr);

    // QCoreApplication::applicationVersion().
    QString GetVersion() const;
    int GetYear() const;

    Q_INVOKABLE void close();

signals:
    void closed();
};
