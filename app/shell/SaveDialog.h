#pragma once

#include "FileFormats.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class FolderHistory;

// Asks for a file name to save under, among the formats added, starting in the folder where a file was last chosen
// with the same list of formats. A name whose suffix fits no format gets the suffix of the format in use. Made for
// one question.
class SaveDialog : public QObject
{
    Q_OBJECT

public:
    // Without a history the dialog starts on the desktop and remembers nothing.
    SaveDialog(QWidget* parent, std::weak_ptr<FolderHistory> history);

    // Adds one format "<description> (*.<suffix>)" per suffix, in order.
    void AddFormat(const QString& description, const QStringList& suffixes);
    // The formats' filter texts joined with ";;", in their current order.
    QString BuildFilter() const;
    // The index of the format whose suffix is the text in any case, or whose filter text is the text; -1.
    int IndexOfFormat(const QString& text) const;

    // The chosen absolute native name, or "" when there are no formats or the user cancelled. The dialog lists the
    // formats in the order they were added; from then on they are sorted by filter text. A proposedPath without a
    // folder starts in the remembered folder under its name without suffix. The format preselected is the one of
    // the proposed name's suffix, else of the remembered file's suffix, else of defaultSuffix, else the first by
    // filter text.
    QString GetSaveFileName(const QString& caption, const QString& defaultSuffix, const QString& proposedPath);

private:
    QPointer<QWidget> m_pParent;
    QVector<sFileFormat> m_formats;
    std::weak_ptr<FolderHistory> m_pHistory;
};
