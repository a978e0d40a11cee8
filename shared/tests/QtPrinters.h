#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable GoogleTest failure messages for Qt strings (found by argument-dependent lookup).

inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* stream)
{
    constexpr int ShownBytes = 64;
    *stream << bytes.size() << " bytes \"" << bytes.left(ShownBytes).toPercentEncoding(" /.:_-[]").toStdString()
            << (bytes.size() > ShownBytes ? "\"..." : "\"");
}
