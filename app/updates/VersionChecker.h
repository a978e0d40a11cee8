#pragma once

#include <QString>

#include <array>

// Compares dotted version numbers by their first three parts.
class VersionChecker
{
public:
    // "3.1" gives 3, 1, 0 and "3.1.2.7" gives 3, 1, 2; missing parts are 0. Throws std::runtime_error when any
    // part is not a plain decimal number (digits only, no sign), counted or not.
    static std::array<int, 3> parse_version(const QString& text);
    // Whether candidate is a later version than current; throws as parse_version.
    static bool is_newer(const QString& current, const QString& candidate);
};
