/*
 * Turns a dropped URL into a material in two steps. ReadDroppedMaterial decides what the URL names
 * and loads the bytes if needed; CreateDroppedMaterial later finds or adds the material through
 * the manager. The struct passed between them carries the source, which tells whether key or bytes
 * counts.
 */
#include "DroppedMaterial.h"

#include "FileUtils.h"
#include "IMaterialManager.h"
#include "IModelLoader.h"
#include "Loggers.h"

#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <utility>

const QString MaterialLinkPrefix = QStringLiteral("mivo://material/");

namespace {

// The material reader turns bytes it cannot parse into a default material, which a drop must not assign.
bool IsMaterialXml(const QByteArray& bytes)
{
    // Only the first start element decides. A parse error also ends the loop, so text that breaks
    // before any element gives false, while a fault further in is not noticed here.
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == QLatin1String("material");
    }
    return false;
}

} // namespace

bool sDroppedMaterial::IsEmpty() const
{
    switch (source) {
    case Link:
    case Measured:
        return key.isEmpty();
    case File:
        return bytes.isEmpty();
    case NoMaterial:
        break;
    }
    return true;
}

QString DroppedFileName(const QString& url)
{
    return url.startsWith(QLatin1String("file://")) ? QUrl(url).toLocalFile() : url;
}

sDroppedMaterial ReadDroppedMaterial(IMaterialManager& manager, const QString& url)
{
    sDroppedMaterial material;
    if (url.startsWith(MaterialLinkPrefix)) {
        material.source = sDroppedMaterial::Link;
        material.key = url.mid(MaterialLinkPrefix.size());
        return material;
    }
    const QString fileName = DroppedFileName(url);
    if (manager.IsMeasuredMaterialFile(fileName)) {
        material.source = sDroppedMaterial::Measured;
        material.key = fileName;
        return material;
    }
    const QFileInfo file(fileName);
    // A file of exactly 64 MiB still passes. A missing file or a folder skips this test and is
    // left to ReadAllFile to report.
    if (file.isFile() && file.size() > MaxDroppedMaterialBytes) {
        LogError() << QStringLiteral("Material file too large: %1").arg(fileName);
        return material;
    }
    QByteArray bytes = ReadAllFile(fileName);
    // An empty file is not logged as an error: it goes on as File with no bytes, which IsEmpty
    // reports as nothing to create.
    if (!bytes.isEmpty() && !IsMaterialXml(bytes)) {
        LogError() << QStringLiteral("Not a material file: %1").arg(fileName);
        return material;
    }
    material.source = sDroppedMaterial::File;
    material.bytes = std::move(bytes);
    return material;
}

IMaterial* CreateDroppedMaterial(IMaterialManager& manager, const sDroppedMaterial& material,
                                 std::optional<size_t> index)
{
    if (material.IsEmpty())
        return nullptr;
    // Without an index the position is the current count, one past the last material: 5 for a list
    // of five. A link ignores it, since it adds nothing.
    const size_t at = index.value_or(manager.GetMaterialCount());
    switch (material.source) {
    case sDroppedMaterial::Link:
        return manager.FindMaterial(material.key);
    case sDroppedMaterial::Measured:
        return manager.CreateMeasuredMaterial(material.key, at);
    case sDroppedMaterial::File: {
        // A dropped file brings no folder of its own and no version.
        sModelLoadingContext context;
        context.replaceScene = false;
        context.reportProgress = false;
        context.version = 0xFFFF;
        return manager.ImportMaterial(material.bytes, context, at);
    }
    case sDroppedMaterial::NoMaterial:
        break;
    }
    return nullptr;
}
