/*
 * Converts values between memory and three outside forms: text, the elements and attributes of an
 * XML document, and lists in a QVariantMap. The functions for the vector sizes are thin wrappers
 * over templates in the unnamed namespace, so a change of format there reaches all of them. A
 * missing entry leaves the caller's value in place or returns the given default. The end adds
 * reading a whole file and choosing distinct file names for a set of paths.
 */
#include "scene/parameters/ValueConversions.h"

#include "ColorUtils.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <algorithm>

namespace {

// Reads count numbers into components; see Vec3FromString for the rules.
bool ReadNumbers(QString text, float* components, int count)
{
    // The stream needs a modifiable string, which is why text is taken by value.
    QTextStream stream(&text, QIODevice::ReadOnly);
    stream >> components[0];
    if (stream.status() != QTextStream::Ok)
        return false;
    for (int index = 1; index < count; ++index) {
        stream >> components[index];
        if (stream.status() != QTextStream::Ok) {
            // One missing or unreadable number also discards those read after the first: "1 2"
            // read as three components gives 1 1 1, not 1 2 0. This is also how a single number
            // comes to stand for a uniform vector.
            std::fill(components + 1, components + count, components[0]);
            break;
        }
    }
    return true;
}

template <typename Vector>
Vector VectorFromString(const QString& text, const Vector& defaultValue)
{
    Vector value;
    // A half-filled vector cannot get out: ReadNumbers either sets every component or returns
    // false, and then the default is used.
    return ReadNumbers(text, &value[0], Vector::length()) ? value : defaultValue;
}

template <typename Vector>
QString VectorToString(const Vector& value)
{
    // A uniform vector is written as one number, so 1 1 1 becomes "1", which ReadNumbers spreads
    // over all components again; 1 2 2 is written in full.
    bool allEqual = true;
    for (int index = 1; index < Vector::length(); ++index)
        allEqual = allEqual && value[index] == value[0];
    if (allEqual)
        return QString::number(double(value[0]), 'g', 6);
    QStringList parts;
    // "%g" also means six significant digits, so both branches round alike: 0.12345678 becomes
    // 0.123457.
    for (int index = 0; index < Vector::length(); ++index)
        parts << QString::asprintf("%g", double(value[index]));
    return parts.join(QLatin1Char(' '));
}

// With several elements of the name the first one counts. Without any, the result is a null
// element, which callers must test for.
QDomElement FirstChild(const QDomNode& parent, const char* name)
{
    return parent.firstChildElement(QString::fromLatin1(name));
}

// Does not look for an existing element: writing a name twice under one parent leaves two, and
// FirstChild then finds the earlier one.
void AppendText(QDomDocument& document, QDomNode& parent, const char* name, const QString& text)
{
    QDomElement element = document.createElement(QString::fromLatin1(name));
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
}

template <typename Vector>
void ReadXmlVector(Vector& value, const QDomNode& parent, const char* name)
{
    const QDomElement element = FirstChild(parent, name);
    // The current value doubles as the default, so text without a leading number changes nothing.
    if (!element.isNull())
        value = VectorFromString(element.text(), value);
}

template <typename Vector>
void VectorToVariantMap(QVariantMap& map, const QString& key, const Vector& value)
{
    QVariantList list;
    // The components go in as numbers, not text, so they escape the rounding to six digits of the
    // XML form.
    for (int index = 0; index < Vector::length(); ++index)
        list.append(QVariant(value[index]));
    map.insert(key, list);
}

template <typename Vector>
Vector VectorFromVariantMap(const QVariantMap& map, const QString& key, const Vector& defaultValue)
{
    const auto entry = map.constFind(key);
    if (entry == map.constEnd())
        return defaultValue;
    const QVariantList list = entry->toList();
    // A list of another length is refused as a whole: three numbers read as a vec4 give the
    // default, not a partly filled vector.
    if (list.size() != Vector::length())
        return defaultValue;
    Vector value;
    // An entry that cannot be converted becomes 0, as toFloat returns then.
    for (int index = 0; index < Vector::length(); ++index)
        value[index] = list[index].toFloat();
    return value;
}

template <typename T>
void ArrayToVariantMap(QVariantMap& map, const QString& key, const T* values, int count)
{
    QVariantList list;
    list.reserve(count);
    for (int index = 0; index < count; ++index)
        list.append(QVariant(values[index]));
    map.insert(key, list);
}

// The caller supplies the conversion because QVariant has a separate accessor for each type. The
// array must have room for count values; it stays untouched when the key is missing or the list
// has another length.
template <typename T, typename Convert>
void ArrayFromVariantMap(const QVariantMap& map, const QString& key, T* values, int count, Convert convert)
{
    const auto entry = map.constFind(key);
    if (entry == map.constEnd())
        return;
    const QVariantList list = entry->toList();
    if (list.size() != count)
        return;
    for (int index = 0; index < count; ++index)
        values[index] = convert(list[index]);
}

} // namespace

glm::vec2 Vec2FromString(const QString& text, const glm::vec2& defaultValue)
{
    return VectorFromString(text, defaultValue);
}

glm::vec3 Vec3FromString(const QString& text, const glm::vec3& defaultValue)
{
    return VectorFromString(text, defaultValue);
}

glm::vec4 Vec4FromString(const QString& text, const glm::vec4& defaultValue)
{
    return VectorFromString(text, defaultValue);
}

QString Vec2ToString(const glm::vec2& value)
{
    return VectorToString(value);
}

QString Vec3ToString(const glm::vec3& value)
{
    return VectorToString(value);
}

QString Vec4ToString(const glm::vec4& value)
{
    return VectorToString(value);
}

bool ReadXmlBool(bool& value, const QDomNode& parent, const char* name)
{
    int number = 0;
    if (!ReadXmlInt(number, parent, name))
        return false;
    // Any integer but 0 means true, so "2" is true. A word such as "true" is not an integer; it
    // fails above and leaves value alone.
    value = number != 0;
    return true;
}

bool ReadXmlInt(int& value, const QDomNode& parent, const char* name)
{
    const QDomElement element = FirstChild(parent, name);
    if (element.isNull())
        return false;
    bool ok = false;
    // Parsed into a local because toInt returns 0 on failure, which would otherwise replace the
    // caller's value.
    const int number = element.text().trimmed().toInt(&ok);
    if (ok)
        value = number;
    return ok;
}

bool ReadXmlFloat(float& value, const QDomNode& parent, const char* name, float factor)
{
    const QDomElement element = FirstChild(parent, name);
    if (element.isNull())
        return false;
    bool ok = false;
    const float number = element.text().trimmed().toFloat(&ok);
    // The factor lets a caller undo the scale used in writing: the text 0.25 with factor 100 gives
    // 25.
    if (ok)
        value = number * factor;
    return ok;
}

bool ReadXmlString(QString& value, const QDomNode& parent, const char* name)
{
    const QDomElement element = FirstChild(parent, name);
    if (element.isNull())
        return false;
    // Unlike the number readers this does not trim, so spaces around the text belong to the value.
    value = element.text();
    return true;
}

void ReadXmlVec2(glm::vec2& value, const QDomNode& parent, const char* name)
{
    ReadXmlVector(value, parent, name);
}

void ReadXmlVec3(glm::vec3& value, const QDomNode& parent, const char* name)
{
    ReadXmlVector(value, parent, name);
}

void ReadXmlVec4(glm::vec4& value, const QDomNode& parent, const char* name)
{
    ReadXmlVector(value, parent, name);
}

void ReadXmlColor(glm::vec4& color, const QDomNode& parent, const char* name)
{
    const QDomElement element = FirstChild(parent, name);
    if (!element.isNull())
        color = ColorFromString(element.text(), color);
}

void WriteXmlBool(QDomDocument& document, QDomNode& parent, const char* name, bool value)
{
    AppendText(document, parent, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void WriteXmlInt(QDomDocument& document, QDomNode& parent, const char* name, int value)
{
    AppendText(document, parent, name, QString::number(value));
}

void WriteXmlFloat(QDomDocument& document, QDomNode& parent, const char* name, float value)
{
    AppendText(document, parent, name, QString::number(double(value), 'g', 6));
}

void WriteXmlString(QDomDocument& document, QDomNode& parent, const char* name, const QString& value)
{
    AppendText(document, parent, name, value);
}

void WriteXmlVec2(QDomDocument& document, QDomNode& parent, const char* name, const glm::vec2& value)
{
    AppendText(document, parent, name, Vec2ToString(value));
}

void WriteXmlVec3(QDomDocument& document, QDomNode& parent, const char* name, const glm::vec3& value)
{
    AppendText(document, parent, name, Vec3ToString(value));
}

void WriteXmlVec4(QDomDocument& document, QDomNode& parent, const char* name, const glm::vec4& value)
{
    AppendText(document, parent, name, Vec4ToString(value));
}

void WriteXmlColor(QDomDocument& document, QDomNode& parent, const char* name, const glm::vec4& color)
{
    AppendText(document, parent, name, ColorToString(color));
}

bool ReadXmlAttributeBool(const QDomElement& element, const char* name, bool defaultValue)
{
    const QString attribute = QString::fromLatin1(name);
    if (!element.hasAttribute(attribute))
        return defaultValue;
    bool ok = false;
    const int number = element.attribute(attribute).trimmed().toInt(&ok);
    // An attribute that is present but empty or not an integer gives the default, just as a
    // missing one does.
    return ok ? number != 0 : defaultValue;
}

void WriteXmlAttributeBool(QDomElement& element, const char* name, bool value)
{
    element.setAttribute(QString::fromLatin1(name), value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Vec2ToVariantMap(QVariantMap& map, const QString& key, const glm::vec2& value)
{
    VectorToVariantMap(map, key, value);
}

void Vec3ToVariantMap(QVariantMap& map, const QString& key, const glm::vec3& value)
{
    VectorToVariantMap(map, key, value);
}

void Vec4ToVariantMap(QVariantMap& map, const QString& key, const glm::vec4& value)
{
    VectorToVariantMap(map, key, value);
}

glm::vec2 Vec2FromVariantMap(const QVariantMap& map, const QString& key, const glm::vec2& defaultValue)
{
    return VectorFromVariantMap(map, key, defaultValue);
}

glm::vec3 Vec3FromVariantMap(const QVariantMap& map, const QString& key, const glm::vec3& defaultValue)
{
    return VectorFromVariantMap(map, key, defaultValue);
}

glm::vec4 Vec4FromVariantMap(const QVariantMap& map, const QString& key, const glm::vec4& defaultValue)
{
    return VectorFromVariantMap(map, key, defaultValue);
}

void IntsToVariantMap(QVariantMap& map, const QString& key, const int* values, int count)
{
    ArrayToVariantMap(map, key, values, count);
}

void FloatsToVariantMap(QVariantMap& map, const QString& key, const float* values, int count)
{
    ArrayToVariantMap(map, key, values, count);
}

void IntsFromVariantMap(const QVariantMap& map, const QString& key, int* values, int count)
{
    ArrayFromVariantMap(map, key, values, count, [](const QVariant& entry) { return entry.toInt(); });
}

void FloatsFromVariantMap(const QVariantMap& map, const QString& key, float* values, int count)
{
    ArrayFromVariantMap(map, key, values, count, [](const QVariant& entry) { return entry.toFloat(); });
}

bool TryReadAllFile(QByteArray& content, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Assigned only once the file is open, so a failed open leaves content as it was. An empty
    // file gives empty content and true, which tells the two cases apart.
    content = file.readAll();
    return true;
}

// Gives each path a file name that no other path in the result has and that canUse, when set,
// accepts. For a/x.png and b/x.png the first keeps x.png and the second becomes x-1.png. The
// numbering has no upper limit, so canUse must accept some numbered name in the end.
QMap<QString, QString> MakeUniqueFileNames(const QSet<QString>& paths,
                                           const std::function<bool(const QString& path, const QString& name)>& canUse)
{
    // A QSet has no dependable order; sorting makes the same paths get the same names each time,
    // as long as canUse answers alike.
    QStringList sorted(paths.begin(), paths.end());
    std::sort(sorted.begin(), sorted.end());

    // Case-folded, because the copies may land on a file system that ignores case.
    QSet<QString> namesInUse;
    QMap<QString, QString> result;
    for (const QString& path : sorted) {
        const QFileInfo info(path);
        // canUse is asked last, so it sees only names that are still unused here.
        const auto isFree = [&](const QString& name) {
            return !namesInUse.contains(name.toCaseFolded()) && (!canUse || canUse(path, name));
        };
        QString name = info.fileName();
        if (!isFree(name)) {
            // The count starts at 1 for each path, so a third x.png tries x-1.png, finds it taken
            // and gets x-2.png.
            for (int number = 1;; ++number) {
                name = QStringLiteral("%1-%2.%3").arg(info.baseName()).arg(number).arg(info.suffix());
                if (isFree(name))
                    break;
            }
        }
        // Stored in the folded form that isFree looks up, so X.PNG and x.png clash, while the
        // result keeps the name's own case.
        namesInUse.insert(name.toCaseFolded());
        result.insert(path, name);
    }
    return result;
}
