#include "materials/MaterialInformation.h"

#include "materials/XmlLimits.h"

#include "Exceptions.h"
#include "IImage.h"
#include "IImageManager.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QImage>

#include <exception>
#include <memory>

bool ReadMaterialInformation(const QByteArray& data, IApplicationContext::sMaterialInformation& out)
{
    QDomDocument document;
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
    const QImage thumbnail = ReadMaterialThumbnail(material);
    if (!thumbnail.isNull())
        out.thumbnail = thumbnail;
    return true;
}

QImage ReadMaterialThumbnail(const QDomElement& material)
{
    const QDomElement element = material.firstChildElement(QStringLiteral("thumbnail"));
    if (element.isNull())
        return QImage();
    auto* application = qobject_cast<IApplicationContext*>(QCoreApplication::instance());
    IImageManager* images = application ? application->GetImageManager() : nullptr;
    if (!images)
        return QImage();
    try {
        const std::shared_ptr<IImage> picture =
            images->LoadImageFromMemory(QByteArray::fromBase64(element.text().toLatin1()), false);
        if (!picture || picture->GetWidth() > MaxMaterialThumbnailSide ||
            picture->GetHeight() > MaxMaterialThumbnailSide)
            return QImage();
        return images->ConvertToQImage(picture);
    } catch (const Exception&) {
        // The image manager has logged it; a listing without a picture is no error.
    } catch (const std::exception&) {
    }
    return QImage();
}
