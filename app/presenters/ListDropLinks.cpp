/*
 * Reads row numbers out of dragged links and works out where a dropped row lands.
 */
#include "ListDropLinks.h"

#include <algorithm>

bool HasListLink(const QList<QUrl>& urls, const QString& prefix)
{
    return std::any_of(urls.cbegin(), urls.cend(),
                       [&prefix](const QUrl& url) { return url.toString().startsWith(prefix, Qt::CaseSensitive); });
}

std::vector<int> LinkedRows(const QList<QUrl>& urls, const QString& prefix)
{
    std::vector<int> rows;
    for (const QUrl& url : urls) {
        const QString text = url.toString();
        if (text.startsWith(prefix, Qt::CaseSensitive))
            rows.push_back(text.mid(prefix.size()).toInt(nullptr, 10));
    }
    return rows;
}

// With 5 rows and target 3, current row 1 gives 2 and current row 4 gives 3; target 9 is first cut
// to 5.
int ListDropPosition(int target, int count, int current)
{
    const int clamped = std::clamp(target, 0, std::max(count, 0));
    return current < clamped ? clamped - 1 : clamped;
}
