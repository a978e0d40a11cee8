/*
 * Parses a material file's XML and copies only the root's name, GUID text and thumbnail, so a
 * listing pays for no layers.
 */
#include "materials/MaterialInformation.h"

#include "materials/MaterialImpl.h"
#include "materials/XmlLimits.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QImage>

bool ReadMaterialInformation(const QByteArray& data, IApplicationContext::sMaterialInformation& out)
{
    QDomDocument document;
    // The limit check stands first, so that data past the limits never reaches the parser.
    if (!IsWithinXmlLimits(data) || !document.setContent(data))
        return false;
    const QDomElement material = document.documentElement();
    const QString nameAttribute = QStringLiteral("name");
    if (material.tagName() != QLatin1String("material") || !material.hasAttribute(nameAttribute))
        return false;
    out.name = material.attribute(nameAttribute);
    const QString guidAttribute = QStringLiteral("guid");
    if (material.hasAttribute(guidAttribute))
        out.guid = material.attribute(guidAttribute);
    // The result is already settled here: a missing or undecodable thumbnail leaves the caller's
    // image as it was.
    const QDomElement thumbnailElement = material.firstChildElement(QStringLiteral("thumbnail"));
    if (!thumbnailElement.isNull()) {
        const QImage thumbnail = DecodeMaterialThumbnail(thumbnailElement.text());
        if (!thumbnail.isNull())
            out.thumbnail = thumbnail;
    }
    return true;
}
