#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The readers of a tool's arguments. A value that is absent (undefined) or of another JSON type reads as the
// default of the type asked for: empty text, 0, false, an empty array or an empty object. Tools read
// `arguments.value(key)` through them and never validate against the catalogue's schema.

QString ReadText(const QJsonValue& value);

// 0 also for a number with a fractional part and for one outside the range of int.
int ReadInteger(const QJsonValue& value);

bool ReadBoolean(const QJsonValue& value);

double ReadNumber(const QJsonValue& value);

QJsonArray ReadArray(const QJsonValue& value);

QJsonObject ReadObject(const QJsonValue& value);

// Every element of the array as text, an element that is not text as empty text.
QStringList ReadTextList(const QJsonArray& array);
