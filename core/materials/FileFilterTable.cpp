/*
 * Turns a static table of C strings into filters with one moving pointer, which steps over each
 * group's null to the next description.
 */
#include "materials/FileFilterTable.h"

QVector<sFileFilter> MakeFileFiltersFromTable(const char* const* table)
{
    QVector<sFileFilter> filters;
    if (!table)
        return filters;
    while (*table) {
        sFileFilter filter;
        filter.description = QString::fromLatin1(*table++);
        while (*table)
            filter.extensions.append(QString::fromLatin1(*table++));
        ++table;
        filters.append(filter);
    }
    return filters;
}
