#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// One entry of a file dialog's format list: its filter text, as "Models (*.obj *.ply)", and its suffixes.
struct sFileFormat
{
    QString filter;
    QStringList suffixes;
};

// The first format whose filter text is the text exactly or one of whose suffixes is the text in any case; -1.
int FindFileFormat(const QVector<sFileFormat>& formats, const QString& text);

// Orders the formats by filter text (UTF-16 code units, case-sensitive); equal texts keep their order.
void SortFileFormats(QVector<sFileFormat>& formats);
