#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <glm/glm.hpp>

#include <functional>

class QByteArray;
class QDomDocument;
class QDomElement;
class QDomNode;

// The few conversions every reader and writer of a document shares. Nothing here throws or logs.

// Vector text form: whitespace-separated numbers read in the C locale. An unreadable first number gives the
// default; when a later number is missing or unreadable every component takes the first number; anything
// after the last needed number is ignored. So "2" reads as (2, 2, 2) and "1 2" as (1, 1, 1).
glm::vec2 Vec2FromString(const QString& text, const glm::vec2& defaultValue);
glm::vec3 Vec3FromString(const QString& text, const glm::vec3& defaultValue);
glm::vec4 Vec4FromString(const QString& text, const glm::vec4& defaultValue);
// One number ('g', 6 significant digits) when every component equals the first, else "%g %g ..."; a NaN
// component counts as unequal, so such a vector is written in full.
QString Vec2ToString(const glm::vec2& value);
QString Vec3ToString(const glm::vec3& value);
QString Vec4ToString(const glm::vec4& value);

// XML child elements: the readers look at the first child element of parent with that tag, the writers
// append a new child element holding one text node.
// Reads a decimal integer and stores it != 0; true when an integer was read.
bool ReadXmlBool(bool& value, const QDomNode& parent, const char* name);
bool ReadXmlInt(int& value, const QDomNode& parent, const char* name);
// Stores the number times factor; true when a number was read, else value is left alone.
bool ReadXmlFloat(float& value, const QDomNode& parent, const char* name, float factor);
// True when the element exists.
bool ReadXmlString(QString& value, const QDomNode& parent, const char* name);
// When the element exists, value becomes VecNFromString of its text with the current value as default.
void ReadXmlVec2(glm::vec2& value, const QDomNode& parent, const char* name);
void ReadXmlVec3(glm::vec3& value, const QDomNode& parent, const char* name);
void ReadXmlVec4(glm::vec4& value, const QDomNode& parent, const char* name);
// When the element exists, ColorFromString of its text with the current colour as default.
void ReadXmlColor(glm::vec4& color, const QDomNode& parent, const char* name);
void WriteXmlBool(QDomDocument& document, QDomNode& parent, const char* name, bool value);
void WriteXmlInt(QDomDocument& document, QDomNode& parent, const char* name, int value);
// 'g' format with 6 significant digits.
void WriteXmlFloat(QDomDocument& document, QDomNode& parent, const char* name, float value);
void WriteXmlString(QDomDocument& document, QDomNode& parent, const char* name, const QString& value);
void WriteXmlVec2(QDomDocument& document, QDomNode& parent, const char* name, const glm::vec2& value);
void WriteXmlVec3(QDomDocument& document, QDomNode& parent, const char* name, const glm::vec3& value);
void WriteXmlVec4(QDomDocument& document, QDomNode& parent, const char* name, const glm::vec4& value);
void WriteXmlColor(QDomDocument& document, QDomNode& parent, const char* name, const glm::vec4& color);
// The attribute as a decimal integer != 0; defaultValue when it is missing or no integer.
bool ReadXmlAttributeBool(const QDomElement& element, const char* name, bool defaultValue);
void WriteXmlAttributeBool(QDomElement& element, const char* name, bool value);

// QVariantMap entries. A vector is stored as a QVariantList of floats, replacing an existing entry; it is read
// back only from a list of exactly its component count (a non-numeric entry reads as 0), else the default.
void Vec2ToVariantMap(QVariantMap& map, const QString& key, const glm::vec2& value);
void Vec3ToVariantMap(QVariantMap& map, const QString& key, const glm::vec3& value);
void Vec4ToVariantMap(QVariantMap& map, const QString& key, const glm::vec4& value);
glm::vec2 Vec2FromVariantMap(const QVariantMap& map, const QString& key, const glm::vec2& defaultValue);
glm::vec3 Vec3FromVariantMap(const QVariantMap& map, const QString& key, const glm::vec3& defaultValue);
glm::vec4 Vec4FromVariantMap(const QVariantMap& map, const QString& key, const glm::vec4& defaultValue);
// count numbers from values; the readers fill values only from a list of exactly count entries.
void IntsToVariantMap(QVariantMap& map, const QString& key, const int* values, int count);
void FloatsToVariantMap(QVariantMap& map, const QString& key, const float* values, int count);
void IntsFromVariantMap(const QVariantMap& map, const QString& key, int* values, int count);
void FloatsFromVariantMap(const QVariantMap& map, const QString& key, float* values, int count);

// The whole file; false, with content untouched, when it cannot be opened. No archive entries.
bool TryReadAllFile(QByteArray& content, const QString& path);

// Each path to a file name unique among all of them, ignoring case. Paths are handled in ascending
// case-sensitive order; the first keeps its file name, a later clash becomes "<base>-<n>.<suffix>" with the
// base up to the first dot and the suffix after the last ("a.tar.gz" gives "a-1.gz", "README" "README-1.").
// canUse, when given, may refuse a name for a path as well (a file of that name where the copies go), which then
// counts as a clash.
QMap<QString, QString> MakeUniqueFileNames(
    const QSet<QString>& paths, const std::function<bool(const QString& path, const QString& name)>& canUse = {});
