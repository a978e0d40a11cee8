#pragma once

#include "export/web/WebDataBlob.h"
#include "export/web/WebGeometryPacker.h"
#include "export/web/WebTextures.h"

#include "ICoreInstance.h"

#include <QSet>
#include <QString>

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class IImageManager;
class IMaterial;
class ITexture;
class Scene;

// Numbers the objects one export names by key (pictures, cube-map sources, flat materials): 1, 2, 3 ... in order of
// first request, as lowercase hexadecimal, skipping the numbers whose text is already a material key, so that one
// document exports to the same bytes every time. Objects must outlive the export.
class WebIdentities
{
public:
    explicit WebIdentities(QSet<QString> materialKeys = {});

    QString Key(const void* object);

private:
    QSet<QString> m_materialKeys;
    std::unordered_map<const void*, uint32_t> m_numbers;
    uint32_t m_last = 0;
};

// A callout label, picture or note quad drawn with one texture and one colour.
struct sWebFlatMaterial
{
    ITexture* texture = nullptr; // may be null or hold no picture: the flat material is then untextured
    glm::vec3 color{1.0f};
    QString key;
};

// The materials one export defines ("materialsDict") and lists ("materials"), each once, in order of first addition.
class WebMaterialSets
{
public:
    void AddDefined(IMaterial* material);
    void AddListed(IMaterial* material);
    void AddBoth(IMaterial* material)
    {
        AddDefined(material);
        AddListed(material);
    }

    const std::vector<IMaterial*>& GetDefined() const { return m_defined; }
    const std::vector<IMaterial*>& GetListed() const { return m_listed; }

private:
    std::vector<IMaterial*> m_defined;
    std::vector<IMaterial*> m_listed;
};

// Everything one web export gathers while the scene is locked: the data blob, the geometry packer and the texture
// lists that write into it, the material sets, the flat materials and the object numbers. The description's
// builders (scene keys, snapshots, node tree, materials) take it by reference; the driver owns it for one export
// on the export's thread.
class WebExportSession
{
public:
    WebExportSession(Scene& exportedScene, IImageManager& imageManager, const sExportOptions& exportOptions,
                     sWebTextureSavers savers);
    WebExportSession(const WebExportSession&) = delete;
    WebExportSession& operator=(const WebExportSession&) = delete;

    Scene& scene;
    IImageManager& images;
    const sExportOptions options;
    // The scene's lightmap is on with a shadow level above 0: mesh nodes using it write UV set 3 and the description
    // names the lightmap pictures.
    bool exportLightmap = false;
    // The root node's id: the smallest number whose "%x" text is no element id of the scene.
    QString rootId;

    WebIdentities identities;
    WebDataBlob blob;
    WebGeometryPacker geometry;
    WebTextures textures;
    WebMaterialSets materials;
    std::vector<sWebFlatMaterial> flatMaterials;
    // Skeletons whose skin a part left out, warned about once each.
    QSet<QString> skinWarnings;

    // Progress within a stage of the export, 0 to 1 (the stage table of the driver); stage 3 is the snapshots.
    std::function<void(int stage, float x)> stageProgress;

    // The key of the flat material drawing the texture object, added with its colour on first use: one entry per
    // texture object, keyed by its identity.
    QString AddFlatMaterial(ITexture* texture, const glm::vec3& color);
};

// A material's key in the description: its name, else the 8 hexadecimal digits after the brace of its GUID text
// ("{0123abcd-...}" gives "0123abcd"); "" for the null GUID.
QString GetMaterialKey(const QString& name, const QString& guidText);
QString GetMaterialKey(IMaterial& material);

// The smallest positive number whose lowercase hexadecimal text is not in ids.
QString WebRootId(const QSet<QString>& ids);
