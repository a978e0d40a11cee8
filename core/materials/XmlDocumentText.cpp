/*
 * Walks the DOM recursively from the root element and feeds it to a stream writer, so that the
 * order of attributes is decided here and not by the DOM. Elements and text are written; other
 * nodes, such as comments, and whatever stands outside the root are dropped. Text and attribute
 * values pass through XmlText first, while element and attribute names are written as they are.
 */
#include "materials/XmlDocumentText.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace {

// Qt 5's DOM keeps attributes in a hash whose order changes from one process to the next.
int AttributeRank(const QString& name)
{
    static const QString leading[] = {QStringLiteral("name"), QStringLiteral("guid"), QStringLiteral("version")};
    const auto found = std::find(std::begin(leading), std::end(leading), name);
    // A name that is not listed finds the end and ranks 3, behind "name" 0, "guid" 1 and "version"
    // 2.
    return int(found - std::begin(leading));
}

bool IsXmlCharacter(char16_t unit)
{
    // Surrogates pass this test, so XmlText has to check them separately.
    return unit >= 0x20 ? unit < 0xFFFE : unit == 0x9 || unit == 0xA || unit == 0xD;
}

// Characters XML 1.0 allows; surrogates only in pairs.
QString XmlText(const QString& text)
{
    QString result;
    const int length = text.size();
    for (int index = 0; index < length; ++index) {
        const char16_t unit = text[index].unicode();
        bool valid = IsXmlCharacter(unit) && !QChar::isSurrogate(unit);
        int units = 1;
        // A high surrogate at the very end fails the bounds test and is replaced like any lone
        // one.
        if (QChar::isHighSurrogate(unit) && index + 1 < length && QChar::isLowSurrogate(text[index + 1].unicode())) {
            valid = true;
            units = 2;
        }
        // The result stays null until the first bad character, so clean text is returned
        // unchanged. For "a", 0x01, "b" it starts as "a" at index 1, then takes U+FFFD and "b".
        if (!valid && result.isNull())
            result = text.left(index);
        if (!result.isNull())
            result += valid ? text.mid(index, units) : QString(QChar::ReplacementCharacter);
        index += units - 1;
    }
    return result.isNull() ? text : result;
}

void WriteNode(QXmlStreamWriter& writer, const QDomNode& node)
{
    if (node.isText()) {
        writer.writeCharacters(XmlText(node.nodeValue()));
        return;
    }
    if (!node.isElement())
        return;
    const QDomElement element = node.toElement();
    writer.writeStartElement(element.tagName());
    const QDomNamedNodeMap attributes = element.attributes();
    std::vector<QDomAttr> ordered;
    for (int index = 0; index < attributes.count(); ++index)
        ordered.push_back(attributes.item(index).toAttr());
    // Attributes id, version, name, alpha come out as name, version, alpha, id.
    std::sort(ordered.begin(), ordered.end(), [](const QDomAttr& a, const QDomAttr& b) {
        const int rankA = AttributeRank(a.name());
        const int rankB = AttributeRank(b.name());
        return rankA != rankB ? rankA < rankB : a.name() < b.name();
    });
    for (const QDomAttr& attribute : ordered)
        writer.writeAttribute(attribute.name(), XmlText(attribute.value()));
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        WriteNode(writer, child);
    writer.writeEndElement();
}

} // namespace

QByteArray SerializeXmlDocument(const QDomDocument& document)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    WriteNode(writer, document.documentElement());
    writer.writeEndDocument();
    // Without a declaration the writer still breaks the line before the root element.
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1);
    return bytes;
}
