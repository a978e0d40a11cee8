// The material file form: a "material" element with its flags, layers and thumbnail.

#include "materials/MaterialImpl.h"

#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"
#include "materials/XmlDocumentText.h"
#include "materials/XmlLimits.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IImageManager.h"
#include "IImageSaver.h"
#include "ILog.h"
#include "IModelLoader.h"
#include "IModelSaver.h"

#include <QCoreApplication>
#include <QDomDocument>

namespace {

// Every saved material carries this version, which ReadVersion turns back into 3 x 256 + 0 = 768
// on loading.
const QString VersionText = QStringLiteral("3.0");
constexpr int ThumbnailQuality = 90;
// A thumbnail larger than this on a side is not one we wrote; it is dropped before it is decoded.
constexpr int MaxThumbnailSide = 4096;

// More are not a material anyone made; reading stops there.
constexpr size_t MaxMaterialLayers = 256;

// "3.0" as major x 256 + minor; the context's version when the text has no dot, 0 when that is unknown too.
uint16_t ReadVersion(const QDomElement& material, const sModelLoadingContext& context)
{
    const QStringList parts = material.attribute(QStringLiteral("version")).split(QLatin1Char('.'));
    // Parts after the second are ignored and a part that is no number counts as 0, so "3.1.2"
    // gives 769 and "3.x" gives 768.
    if (parts.size() >= 2)
        return uint16_t(parts[0].toInt() * 256 + parts[1].toInt());
    // 0xFFFF is the context's mark for an unknown version; passed on as it is, it would compare as
    // newer than every real one.
    return context.version == 0xFFFF ? 0 : context.version;
}

// The "layer" elements below the material in document order, wherever they are grouped, but none from inside a
// layer: what a layer holds is its own content.
QVector<QDomElement> LayerElements(const QDomElement& material)
{
    QVector<QDomElement> layers;
    QDomElement element = material.firstChildElement();
    while (!element.isNull()) {
        if (element.tagName() == QLatin1String("layer")) {
            layers.push_back(element);
        } else if (!element.firstChildElement().isNull()) {
            // The first child must go through the same tests as any other element, so the loop
            // restarts on it instead of stepping on to a sibling. For a group holding layer A,
            // followed by layer B, the walk enters the group, takes A, climbs back to the group
            // and moves on to B.
            element = element.firstChildElement();
            continue;
        }
        // On to the next sibling, or to that of the nearest enclosing element below the material that has one.
        while (element.nextSiblingElement().isNull() && element.parentNode() != material)
            element = element.parentNode().toElement();
        // Null once the climb has ended at a last child of the material itself, which ends the
        // walk.
        element = element.nextSiblingElement();
    }
    return layers;
}

// Gives the thumbnail as JPEG bytes, or an empty array when no image manager is running or the
// format code throws; WriteXml then leaves the element out and the save still succeeds.
QByteArray EncodeThumbnail(const QImage& thumbnail)
{
    IImageManager* images = RunningImageManager();
    if (!images)
        return QByteArray();
    try {
        std::shared_ptr<IImage> image = images->CreateImageFromQImage(thumbnail, IImage::RGBA, IImage::Byte);
        return images->CreateImageSaver(QStringLiteral("image/jpeg"))->Save(image, images, ThumbnailQuality);
    } catch (const ImageFormatException&) {
        return QByteArray();
    }
}

} // namespace

// Null for a thumbnail that cannot be decoded, so that a bad picture costs the material its
// preview but not its loading.
QImage DecodeMaterialThumbnail(const QString& base64)
{
    IImageManager* images = RunningImageManager();
    if (!images)
        return QImage();
    try {
        // The side limit goes into the loader, which sees the size before the caller has any
        // pixels.
        std::shared_ptr<IImage> image =
            images->LoadImageFromMemory(QByteArray::fromBase64(base64.toLatin1()), false, MaxThumbnailSide);
        if (!image)
            return QImage();
        return images->ConvertToQImage(image);
    } catch (const ImageFormatException&) {
        return QImage();
    }
}

QByteArray MaterialImpl::SaveToXml(const sModelSavingContext& context)
{
    QDomDocument document;
    QDomElement material = document.createElement(QStringLiteral("material"));
    document.appendChild(material);
    WriteXml(document, material, context);
    return SerializeXmlDocument(document);
}

// Fills an element the caller has created, so the same code serves a stand-alone file and a
// material placed inside a larger document.
void MaterialImpl::WriteXml(QDomDocument& document, QDomElement& material, const sModelSavingContext& context)
{
    material.setAttribute(QStringLiteral("name"), GetName());
    material.setAttribute(QStringLiteral("guid"), m_guid.toString());
    material.setAttribute(QStringLiteral("version"), VersionText);
    if (m_doubleSided.GetValue())
        m_doubleSided.WriteXml(document, material, "double-sided");
    if (m_forceExport.GetValue())
        m_forceExport.WriteXml(document, material, "force-export");
    // Layers are written directly below the material in list order, the order in which
    // LayerElements finds them again.
    for (MaterialLayerImpl* layer : m_layers) {
        QDomElement element = document.createElement(QStringLiteral("layer"));
        layer->WriteXml(document, element, context);
        material.appendChild(element);
    }
    if (!context.saveThumbnails || m_thumbnail.isNull() || !m_bHasThumbnail)
        return;
    const QByteArray jpeg = EncodeThumbnail(m_thumbnail);
    if (jpeg.isEmpty())
        return;
    QDomElement thumbnail = document.createElement(QStringLiteral("thumbnail"));
    thumbnail.appendChild(document.createTextNode(QString::fromLatin1(jpeg.toBase64())));
    material.appendChild(thumbnail);
}

bool MaterialImpl::LoadFromXml(const QByteArray& xml, const sModelLoadingContext& context)
{
    QDomDocument document;
    // The limits are checked on the raw bytes, before the parser builds a tree from them.
    if (!IsWithinXmlLimits(xml) || !document.setContent(xml))
        return false;
    return ReadXml(document.documentElement(), context);
}

// Both refusals come before the first change, so a false return leaves the material as it was.
// From there on the old name, guid, layers and thumbnail are all replaced, outside the undo stack
// for the name.
bool MaterialImpl::ReadXml(const QDomElement& material, const sModelLoadingContext& context)
{
    if (material.tagName() != QLatin1String("material") || !material.hasAttribute(QStringLiteral("name")))
        return false;
    // The name may differ from the one in the file, since it is made unique for the manager.
    m_name.SetValueNoUndo(MakeUniqueMaterialName(m_pManager, material.attribute(QStringLiteral("name"))));
    // A missing or malformed guid gives the null QUuid.
    m_guid = QUuid(material.attribute(QStringLiteral("guid")));
    const uint16_t version = ReadVersion(material, context);
    m_doubleSided.ReadXml(material, "double-sided");
    m_forceExport.ReadXml(material, "force-export");

    DeleteLayers();
    for (const QDomElement& element : LayerElements(material)) {
        // Tested before the next layer is made: 256 layers load without a message, and a 257th
        // triggers one warning and ends the loop.
        if (m_layers.size() == MaxMaterialLayers) {
            IApplicationContext* application = RunningApplicationContext();
            if (ILog* log = application ? application->GetLog() : nullptr) {
                log->WriteWarning(QStringLiteral("Material '%1' has more than %2 layers, the rest are ignored")
                                      .arg(GetName())
                                      .arg(MaxMaterialLayers));
            }
            break;
        }
        auto* layer = new MaterialLayerImpl(this);
        layer->ReadXml(element, context, version);
        m_layers.push_back(layer);
    }
    // Runs once, after the list is complete, and also when the file had no layers and the old ones
    // are gone.
    UpdateLayers();

    // Cleared first, so that a file without a thumbnail does not leave the previous material's
    // picture in place.
    m_thumbnail = QImage();
    m_bHasThumbnail = false;
    const QDomElement thumbnail = material.firstChildElement(QStringLiteral("thumbnail"));
    if (!thumbnail.isNull()) {
        m_thumbnail = DecodeMaterialThumbnail(thumbnail.text());
        // The flag follows the decoded result, not the presence of the element; WriteXml tests
        // both before saving a picture.
        m_bHasThumbnail = !m_thumbnail.isNull();
    }
    return true;
}
