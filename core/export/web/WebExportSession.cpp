/*
 * Sets up the state one web export gathers and gives out the keys its description uses. Materials
 * go by name or GUID digits, other objects by small hexadecimal numbers that avoid the material
 * keys. Material keys and element ids are collected once, as the session is built, so names that
 * enter the scene later are not avoided.
 */
#include "export/web/WebExportSession.h"

#include "scene/Scene.h"

#include "IMaterial.h"
#include "IMaterialManager.h"
#include "ISceneElement.h"

#include <algorithm>

namespace {

QString Hex(uint32_t number)
{
    return QString::number(number, 16);
}

// Every element id of the tree below element: nodes and geometries.
void CollectIds(ISceneElement& element, QSet<QString>& ids)
{
    ids.insert(element.GetId());
    const size_t count = element.GetChildCount(SceneElementAll);
    for (size_t index = 0; index < count; ++index) {
        if (ISceneElement* child = element.GetChild(index, SceneElementAll))
            CollectIds(*child, ids);
    }
}

QSet<QString> MaterialKeys(Scene& scene)
{
    QSet<QString> keys;
    IMaterialManager* manager = scene.GetMaterialManager();
    const int count = manager ? int(manager->GetMaterialCount()) : 0;
    // A material without a key adds the empty text, which no number's text equals.
    for (int index = 0; index < count; ++index)
        keys.insert(GetMaterialKey(*manager->GetMaterial(index)));
    return keys;
}

// Null is ignored. The linear search keeps the list in order of first addition.
template <typename T>
void AddOnce(std::vector<T*>& list, T* item)
{
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

} // namespace

QString GetMaterialKey(const QString& name, const QString& guidText)
{
    // Names are used as they stand, so two materials of the same name share a key.
    if (!name.isEmpty())
        return name;
    // "{0123abcd-...}": the eight digits after the brace; the null GUID has no key.
    if (guidText.isEmpty() || guidText == QLatin1String("{00000000-0000-0000-0000-000000000000}"))
        return QString();
    return guidText.mid(1, 8);
}

QString GetMaterialKey(IMaterial& material)
{
    return GetMaterialKey(material.GetName(), material.GetGuid());
}

WebIdentities::WebIdentities(QSet<QString> materialKeys) : m_materialKeys(std::move(materialKeys)) {}

QString WebIdentities::Key(const void* object)
{
    // Objects are told apart by address alone, and null is numbered like any other.
    const auto found = m_numbers.find(object);
    if (found != m_numbers.end())
        return Hex(found->second);
    // With material keys "1" and "a" the numbers given out are 2 to 9, then b.
    do
        ++m_last;
    while (m_materialKeys.contains(Hex(m_last)));
    m_numbers.emplace(object, m_last);
    return Hex(m_last);
}

void WebMaterialSets::AddDefined(IMaterial* material)
{
    AddOnce(m_defined, material);
}

void WebMaterialSets::AddListed(IMaterial* material)
{
    AddOnce(m_listed, material);
}

QString WebRootId(const QSet<QString>& ids)
{
    // Ids "1", "2" and "4" give "3".
    uint32_t number = 1;
    while (ids.contains(Hex(number)))
        ++number;
    return Hex(number);
}

// The appenders point at this session's blob and the key function at the session itself, so a copy
// would go on writing into the first one. Members are initialised in declaration order, which is
// why the blob must be declared before the packer and the textures.
WebExportSession::WebExportSession(Scene& exportedScene, IImageManager& imageManager,
                                   const sExportOptions& exportOptions, sWebTextureSavers savers)
    : scene(exportedScene), images(imageManager), options(exportOptions), identities(MaterialKeys(exportedScene)),
      geometry(blob.Appender()),
      textures(
          images, std::move(savers), [this](const void* object) { return identities.Key(object); }, blob.Appender())
{
    QSet<QString> ids;
    CollectIds(scene.GetRoot(), ids);
    rootId = WebRootId(ids);
}

QString WebExportSession::AddFlatMaterial(ITexture* texture, const glm::vec3& color)
{
    // The first call's colour stays: a later call with the same texture gets the existing key and
    // its colour is not used. All calls with a null texture share one entry.
    for (const sWebFlatMaterial& flat : flatMaterials) {
        if (flat.texture == texture)
            return flat.key;
    }
    flatMaterials.push_back({texture, color, identities.Key(texture)});
    return flatMaterials.back().key;
}
