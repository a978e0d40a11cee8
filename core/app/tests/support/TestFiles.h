#pragma once

#include "Exceptions.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Whole files and thrown texts, as the document tests compare them.

inline void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

// "<missing>" when the file cannot be read.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The text of the Exception the call throws, or "nothing thrown".
template <typename Call>
QString ErrorText(Call call)
{
    try {
        call();
    } catch (const Exception& exception) {
        return exception.GetErrorText();
    }
    return "nothing thrown";
}
