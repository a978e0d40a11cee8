#pragma once

#include "IFileNameParameter.h"

#include <QVector>

// The filters of a file-name parameter from a static table of C strings: a description, then its extensions
// (without the dot), a null entry after each group and a second null at the end. A null table gives no filters.
QVector<sFileFilter> MakeFileFiltersFromTable(const char* const* table);
