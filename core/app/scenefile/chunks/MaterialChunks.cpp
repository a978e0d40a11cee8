/*
 * Saves materials as XML documents, one per chunk, and creates them again from these. In the check
 * pass ReadMaterialList parses every document; in the reading it only keeps their places in
 * reading.materialSteps, and ReadMaterial creates one material at a time. Each is entered by name
 * in reading.materials, where geometries look theirs up, so materials must be created before the
 * geometries using them.
 */
#include "app/scenefile/chunks/MaterialChunks.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "materials/XmlLimits.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"

#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialCreator.h"
#include "IMaterialManager.h"

#include <QDomDocument>

#include <algorithm>

namespace {

void WriteMaterial(sSceneWriting& writing, IMaterial& material)
{
    writing.out.WriteBytesChunk(SceneChunk::Material, material.SaveToXml(writing.context));
    if (writing.onMaterialWritten)
        writing.onMaterialWritten();
}

// Walks the node and then its children, keeping materials in order of first use. Two geometries
// sharing a material yield one entry, and materials with an empty GUID are left out.
void CollectUsedMaterials(Node& node, std::vector<IMaterial*>& materials)
{
    if (auto* meshNode = node.IsMeshNode() ? qobject_cast<MeshNode*>(&node) : nullptr) {
        for (size_t index = 0; index < meshNode->GetGeometryImplCount(); ++index) {
            IMaterial* material = meshNode->GetGeometryImpl(index)->GetMaterial();
            if (material && !material->GetGuid().isEmpty() &&
                std::find(materials.begin(), materials.end(), material) == materials.end())
                materials.push_back(material);
        }
    }
    for (Node* child : node.GetChildren())
        CollectUsedMaterials(*child, materials);
}

// The chunk's document; documents past the XML limits count as ones that do not parse.
QDomDocument ParseMaterial(SceneChunkReader& in)
{
    const QByteArray xml = in.ReadBytes();
    QDomDocument document;
    // The limits are tested first, so the parser never sees a document beyond them.
    if (!IsWithinXmlLimits(xml) || !document.setContent(xml))
        throw SceneLoaderException(QStringLiteral("Unable to read material."));
    return document;
}

} // namespace

void WriteMaterials(sSceneWriting& writing, IMaterialManager& materials)
{
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::Materials);
    for (size_t index = 0, count = materials.GetMaterialCount(); index < count; ++index)
        WriteMaterial(writing, *materials.GetMaterial(int(index)));
    out.EndChunk();
}

void WriteUsedMaterials(sSceneWriting& writing, const std::vector<Node*>& nodes)
{
    std::vector<IMaterial*> materials;
    for (Node* node : nodes)
        CollectUsedMaterials(*node, materials);
    // Without used materials the list chunk is left out entirely, whereas WriteMaterials writes it
    // even when empty.
    if (materials.empty())
        return;
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::Materials);
    for (IMaterial* material : materials)
        WriteMaterial(writing, *material);
    out.EndChunk();
}

void ReadMaterialList(sSceneReading& reading)
{
    SceneChunkReader& in = reading.in;
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        if (in.OpenChunk() == SceneChunk::Material) {
            // The place is taken while the material chunk is open, so it refers to that chunk and
            // not to the list.
            if (reading.apply)
                reading.materialSteps.push_back(in.GetPlace());
            else
                ParseMaterial(in);
        }
        in.CloseChunk();
    }
}

void ReadMaterial(sSceneReading& reading, IMaterialCreator* creator, const sModelLoadingContext& context)
{
    const QDomDocument document = ParseMaterial(reading.in);
    const QDomElement element = document.documentElement();
    const QString name = element.attribute(QStringLiteral("name"));
    // A missing creator and a failed creation both end in the error below, so no null material is
    // ever entered.
    IMaterial* material = creator ? creator->CreateMaterialFromXml(name, element, context) : nullptr;
    if (!material)
        throw SceneLoaderException(QStringLiteral("Unable to create material."));
    reading.materials.insert(name, material);
}
