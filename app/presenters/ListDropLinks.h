#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <vector>

// The "mivo://<kind>/<row>" links that the element lists' panels drag between rows. Prefixes are compared
// case-sensitively on the URL's full text.

// True when a URL starts with the prefix.
bool HasListLink(const QList<QUrl>& urls, const QString& prefix);

// The rows the links with the prefix name, in URL order: the rest read as a decimal number, 0 when it is none.
std::vector<int> LinkedRows(const QList<QUrl>& urls, const QString& prefix);

// Where a linked row moves when dropped before the target row (clamped to the count) of a list whose current row is
// current (-1: none): one less when the current row lies above the target. -1 moves nothing.
int ListDropPosition(int target, int count, int current);
