#include "VersionChecker.h"

#include <QStringList>

#include <stdexcept>

std::array<int, 3> VersionChecker::parse_version(const QString& text)
{
    std::array<int, 3> version = {0, 0, 0};
    const QStringList parts = text.trimmed().split('.');
    for (int index = 0; index < parts.size() && index < 3; ++index) {
        bool isNumber = false;
        version[index] = parts[index].toInt(&isNumber, 10);
        if (!isNumber)
            throw std::runtime_error("VersionChecker::parse_version(): can't parse version into number");
    }
    return version;
}

bool VersionChecker::is_newer(const QString& current, const QString& candidate)
{
    return parse_version(candidate) > parse_version(current);
}
