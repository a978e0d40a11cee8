/*
 * Streams through the tokens once with a depth counter, after a size check that spares oversized
 * input the parsing.
 */
#include "materials/XmlLimits.h"

#include <QByteArray>
#include <QXmlStreamReader>

bool IsWithinXmlLimits(const QByteArray& xml)
{
    if (xml.size() > MaxXmlBytes)
        return false;
    QXmlStreamReader reader(xml);
    int depth = 0;
    // A parse error also makes atEnd true, which ends the loop.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxXmlDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}
