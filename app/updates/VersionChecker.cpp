#include "VersionChecker.h"

#include <QStringList>

#include <stdexcept>

namespace {

// Digits only: toInt() would also take a sign or surrounding blanks.
bool IsDecimal(const QString& part)
{
    if (part.isEmpty())
        return false;
    for (const QChar character : part) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

std::array<int, 3> VersionChecker::parse_version(const QString& text)
{
    std::array<int, 3> version = {0, 0, 0};
    const QStringList parts = text.trimmed().split('.');
    // Every part is checked, not only the counted ones: the text is the server's and is shown to the user.
    for (int index = 0; index < parts.size(); ++index) {
        bool isNumber = IsDecimal(parts[index]);
        const int number = isNumber ? parts[index].toInt(&isNumber, 10) : 0;
        if (!isNumber)
            throw std::runtime_error("VersionChecker::parse_version(): can't parse version into number");
        if (index < 3)
            version[index] = number;
    }
    return version;
}

bool VersionChecker::is_newer(const QString& current, const QString& candidate)
{
    return parse_version(candidate) > parse_version(current);
}
