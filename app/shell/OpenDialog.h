#pragma once

#include "FileFormats.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class FolderHistory;

// Asks for one file to open among the formats added, starting in the folder where a file was last chosen with the
// same list of formats. Made for one question.
class OpenDialog : public QObject
{
    Q_OBJECT

public:
    // Without a history the dialog starts on the desktop and remembers nothing.
    OpenDialog(QWidget* parent, std::weak_ptr<FolderHistory> history);

    void AddFormat(const QString& description, const QString& suffix);
    // Adds "<description> (*.a *.b)"; the formats stay sorted by that text.
    void AddFormat(const QString& description, const QStringList& suffixes);
    // "All Supported Formats (<every suffix>);;" and the formats' filter texts, joined with ";;".
    QString BuildFilter() const;
    // The index of the format whose filter text is the text, or one of whose suffixes is the text in any case; -1.
    int FindFormat(const QString& text) const;

    // The chosen file's absolute native path; "" when there are no formats, the user cancelled or the file's suffix
    // fits no format. startPath, a folder or a file, replaces the remembered folder; selectedFormat (a suffix or a
    // filter text) preselects a format.
    QString GetOpenFileName(const QString& caption, const QString& selectedFormat, const QString& startPath);

private:
    QPointer<QWidget> m_pParent;
    QVector<sFileFormat> m_formats;
    std::weak_ptr<FolderHistory> m_pHistory;
};
