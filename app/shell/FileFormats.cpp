/*
 * Finds and orders the formats of a dialog's list; a lookup accepts either a whole filter text or
 * a bare suffix.
 */
#include "FileFormats.h"

#include <algorithm>

int FindFileFormat(const QVector<sFileFormat>& formats, const QString& text)
{
    for (int index = 0; index < formats.size(); ++index) {
        const sFileFormat& format = formats[index];
        // "OBJ" finds a format with the suffix "obj", but ".obj" does not.
        if (format.filter == text || format.suffixes.contains(text, Qt::CaseInsensitive))
            return index;
    }
    return -1;
}

void SortFileFormats(QVector<sFileFormat>& formats)
{
    std::stable_sort(formats.begin(), formats.end(),
                     [](const sFileFormat& left, const sFileFormat& right) { return left.filter < right.filter; });
}
