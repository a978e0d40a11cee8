/*
 * Turns the first layer of a material into a glTF metallic-roughness entry, along with the
 * textures, samplers and pictures it uses. AddMaterial looks in its cache first; for a new
 * material it calls AddTextureInfo per texture in use, which gets a picture from AddImage, a
 * sampler from AddSampler and a coordinate set chosen by the texture's transform. Pictures and
 * samplers are shared across the whole export, coordinate sets only within one material. The
 * transforms collected here later tell AddPrimitives which TEXCOORD sets to write, so their order
 * must not change. The image manager, savers and options must be set beforehand.
 */
#include "export/gltf/GLBExporter.h"

#include "export/gltf/GLBPicture.h"
#include "export/web/WebTexturePixels.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/textures/TextureImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IImageSaver.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IScalarParameter.h"
#include "Loggers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The position in the table is the value of the wrap parameter, so the order matters.
constexpr int WrapModes[] = {10497, 33071, 33648}; // REPEAT, CLAMP_TO_EDGE, MIRRORED_REPEAT
constexpr int FilterNearest = 9728;
constexpr int FilterLinear = 9729;

// Gives null for a null pointer, another implementation or an inactive texture, and callers treat
// the three alike as no texture.
TextureImpl* PresentTexture(ITexture* texture)
{
    auto* impl = dynamic_cast<TextureImpl*>(texture);
    return impl && impl->IsActive() ? impl : nullptr;
}

// The value the layer computes with: value x scale, squared for roughness (the parameter keeps it so).
float Internal(IScalarParameter* parameter)
{
    if (const auto* impl = dynamic_cast<const ScalarParameterImpl*>(parameter))
        return impl->GetInternalValue();
    // A parameter of another implementation gives its plain value, neither scaled nor squared.
    return parameter->GetValue();
}

// The mean of 0.2989 R + 0.587 G + 0.114 B over the reflectance picture's first row: how metallic the layer looks.
double Metalness(IMaterialLayer& layer)
{
    const auto* impl = dynamic_cast<const MaterialLayerImpl*>(&layer);
    const std::shared_ptr<IImage> reflectance = impl ? impl->CreateReflectanceImage() : nullptr;
    // Without a reflectance picture the layer counts as not metallic; the width test also keeps
    // the division below from dividing by 0.
    if (!reflectance || reflectance->GetWidth() < 1 || reflectance->GetHeight() < 1)
        return 0.0;
    double sum = 0.0;
    for (int x = 0; x < reflectance->GetWidth(); ++x) {
        const glm::vec4 texel = reflectance->GetPixel(x, 0);
        // A row of one pure red and one black texel gives 0.2989 / 2 = 0.14945. The weights add up
        // to 0.9999, so an all-white row stays just below 1.
        sum += 0.2989 * texel.r + 0.587 * texel.g + 0.114 * texel.b;
    }
    return sum / reflectance->GetWidth();
}

bool SamePixels(IImage& a, IImage& b)
{
    // Comes before the byte comparison because the same bytes in another shape or format are a
    // different picture.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetFormat() != b.GetFormat() ||
        a.GetDataType() != b.GetDataType())
        return false;
    const qint64 bytes = WebPixelBytes(a);
    // Equal lengths are required before memcmp, which reads that many bytes from both; two
    // pictures of no bytes count as equal without their data being read.
    return bytes == WebPixelBytes(b) && (bytes == 0 || std::memcmp(a.GetData(), b.GetData(), size_t(bytes)) == 0);
}

} // namespace

int GLBExporter::AddSampler(ITexture* texture)
{
    const std::array<int, 3> settings = {texture->GetWrapXParameter()->GetValue(),
                                         texture->GetWrapYParameter()->GetValue(),
                                         texture->GetFilteringParameter()->GetValue()};
    // m_samplerSettings runs parallel to m_samplers, so the position found is the glTF index. The
    // raw parameter values are compared, before any clamping.
    const auto found = std::find(m_samplerSettings.begin(), m_samplerSettings.end(), settings);
    if (found != m_samplerSettings.end())
        return int(found - m_samplerSettings.begin());
    // Keeps the table access in range: a mode of 5 is read as 2 and becomes 33648.
    const auto wrap = [](int mode) { return WrapModes[std::clamp(mode, 0, 2)]; };
    // Only 0 means nearest; any other value gives linear, for shrinking and enlarging alike.
    const int filter = settings[2] == 0 ? FilterNearest : FilterLinear;
    const int index = m_samplers.size();
    m_samplers.append(QVariantMap{{QStringLiteral("wrapS"), wrap(settings[0])},
                                  {QStringLiteral("wrapT"), wrap(settings[1])},
                                  {QStringLiteral("minFilter"), filter},
                                  {QStringLiteral("magFilter"), filter}});
    m_samplerSettings.push_back(settings);
    return index;
}

int GLBExporter::AddImage(std::shared_ptr<IImage> picture)
{
    // Compares the pictures as they were handed in, before encoding, so the same picture loaded
    // twice is written once. The pointer test spares the byte comparison for the same object.
    for (size_t index = 0; index < m_pictures.size(); ++index) {
        if (m_pictures[index] == picture || SamePixels(*m_pictures[index], *picture))
            return int(index);
    }
    const int index = m_images.size();
    // Holding the picture keeps its address from being reused by a later one, which the pointer
    // test above would take for the same. Its position must equal the index in m_images.
    m_pictures.push_back(picture);

    sGlbPictureOptions options;
    options.maxTextureSize = m_options.maxTextureSize;
    options.textureSizeShift = m_options.textureSizeShift;
    options.textureWhiteList = m_options.textureWhiteList;
    const sGlbPicture encoded = EncodeGlbPicture(picture, options, *m_pImages, *m_pPngSaver, *m_pJpegSaver);
    m_textureBytes += encoded.bytes.size();
    // The target of -1 leaves "target" out of the view, as glTF has it for vertex and index data
    // only.
    const int view = AddBufferView(encoded.bytes.constData(), encoded.bytes.size(), -1);
    m_images.append(QVariantMap{
        {QStringLiteral("bufferView"), view},
        {QStringLiteral("mimeType"), encoded.jpeg ? QStringLiteral("image/jpeg") : QStringLiteral("image/png")}});
    const IImage& written = *encoded.image;
    LogInformation() << WebTextureLogLine(encoded.jpeg ? eWebTextureEncoding::Jpeg : eWebTextureEncoding::Png,
                                          written.GetWidth(), written.GetHeight(),
                                          8 * WebChannelCount(written.GetFormat()), encoded.bytes.size(),
                                          written.GetFileName());
    return index;
}

QVariantMap GLBExporter::AddTextureInfo(ITexture* texture, QList<UvTransform>& transforms,
                                        std::shared_ptr<IImage> picture)
{
    // Dereferenced without a test: callers must have checked the texture with PresentTexture.
    TextureImpl& impl = *PresentTexture(texture);
    // A picture passed in replaces the texture's own, as for packed roughness, while sampler and
    // transform still come from the texture.
    const int source = AddImage(picture ? picture : impl.GetWorkingImage());
    const int sampler = AddSampler(texture);
    const int index = m_textures.size();
    m_textures.append(QVariantMap{{QStringLiteral("source"), source}, {QStringLiteral("sampler"), sampler}});

    UvTransform transform;
    std::copy(impl.GetTransform(), impl.GetTransform() + 6, transform.begin());
    // Compared bit for bit, as the viewport would draw two different ones differently.
    int texCoord = -1;
    // If the diffuse and emissive textures share one transform and the bump texture has another,
    // they get sets 0, 0 and 1. A transform is appended only when no set matches, so at most one
    // can match.
    for (int set = 0; set < transforms.size(); ++set) {
        if (std::memcmp(transforms[set].data(), transform.data(), sizeof(transform)) == 0)
            texCoord = set;
    }
    if (texCoord < 0) {
        texCoord = transforms.size();
        transforms.append(transform);
    }
    return {{QStringLiteral("index"), index}, {QStringLiteral("texCoord"), texCoord}};
}

const GLBExporter::sExportedMaterial& GLBExporter::AddMaterial(IMaterial* material)
{
    const auto cached = m_materialCache.find(material);
    // The reference stays valid while further materials are added, since an unordered_map does not
    // move its elements, but it ends when the cache is cleared.
    if (cached != m_materialCache.end())
        return cached->second;

    sExportedMaterial exported;
    // Taken before the entry is appended at the end; nothing in between may add to m_materials.
    exported.index = m_materials.size();
    QVariantMap entry;
    entry.insert(QStringLiteral("name"), material->GetName());
    // A material without layers is written with its name alone and asks for no coordinate sets.
    if (material->GetLayerCount() > 0) {
        IMaterialLayer& layer = *material->GetLayer(0);
        QVariantMap pbr;
        IColorParameter* diffuse = layer.GetDiffuseColorParameter();
        const glm::vec4 color = diffuse->GetValue();
        // Finite comes before the clamp, which cannot bring NaN into range: 1.7 becomes 1, but
        // infinity becomes 0.
        QVariantList baseColor;
        for (int channel = 0; channel < 4; ++channel)
            baseColor.append(double(std::clamp(Finite(color[channel]), 0.0f, 1.0f)));
        pbr.insert(QStringLiteral("baseColorFactor"), baseColor);
        if (PresentTexture(diffuse->GetTexture()))
            pbr.insert(QStringLiteral("baseColorTexture"),
                       AddTextureInfo(diffuse->GetTexture(), exported.transforms, nullptr));

        if (layer.GetSpecularEnabledParameter()->GetValue()) {
            IScalarParameter* roughness = layer.GetRoughnessParameter();
            // An internal roughness of 0.25 gives 0.25^0.4, about 0.574. A negative one gives NaN,
            // which Finite turns into 0.
            const float roughnessFactor = Finite(std::pow(Internal(roughness), 0.4f));
            const double metalness = Metalness(layer);
            pbr.insert(QStringLiteral("roughnessFactor"), double(std::clamp(roughnessFactor, 0.0f, 1.0f)));
            pbr.insert(QStringLiteral("metallicFactor"), double(std::clamp(Finite(float(metalness)), 0.0f, 1.0f)));
            LogInformation() << QString::asprintf("%s metallicFactor=%f roughnessFactor=%f",
                                                  material->GetName().toUtf8().constData(), metalness,
                                                  double(roughnessFactor));
            TextureImpl* roughnessTexture = PresentTexture(roughness->GetTexture());
            if (roughness->GetValue() > 0.0f && roughnessTexture) {
                // glTF reads roughness from green; red and blue stay 1 (blue is metalness, set by the factor).
                const std::shared_ptr<IImage> source = roughnessTexture->GetWorkingImage();
                const int width = source->GetWidth(), height = source->GetHeight();
                // Made anew for each material, so AddImage can share equal ones only by comparing
                // their pixels. Only the source's red counts: a texel (0.3, 0.9, 0.1) becomes (1,
                // 0.3, 1).
                std::shared_ptr<IImage> packed = m_pImages->CreateImage(width, height, IImage::RGB, IImage::Byte);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        packed->SetPixel(x, y, glm::vec4(1.0f, source->GetPixel(x, y).r, 1.0f, 1.0f));
                pbr.insert(QStringLiteral("metallicRoughnessTexture"),
                           AddTextureInfo(roughness->GetTexture(), exported.transforms, packed));
            }
        }
        entry.insert(QStringLiteral("pbrMetallicRoughness"), pbr);

        if (layer.GetEmissiveEnabledParameter()->GetValue()) {
            IColorParameter* emissive = layer.GetEmissiveColorParameter();
            const float level = Internal(layer.GetEmissiveLevelParameter());
            const glm::vec4 emissiveColor = emissive->GetValue();
            // The product is what gets checked, as it can overflow where its parts do not. A
            // channel of 0.6 at level 2 gives 1.2 and is written as 1.
            QVariantList factor;
            for (int channel = 0; channel < 3; ++channel)
                factor.append(double(std::clamp(Finite(emissiveColor[channel] * level), 0.0f, 1.0f)));
            entry.insert(QStringLiteral("emissiveFactor"), factor);
            if (PresentTexture(emissive->GetTexture()))
                entry.insert(QStringLiteral("emissiveTexture"),
                             AddTextureInfo(emissive->GetTexture(), exported.transforms, nullptr));
        }

        IScalarParameter* bump = layer.GetBumpParameter();
        if (bump->GetValue() > 0.0f && PresentTexture(bump->GetTexture())) {
            QVariantMap normal = AddTextureInfo(bump->GetTexture(), exported.transforms, nullptr);
            // Tells AddPrimitives which coordinate set to compute the tangents from; at -1 it
            // writes none.
            exported.normalTexCoord = normal.value(QStringLiteral("texCoord")).toInt();
            normal.insert(QStringLiteral("scale"), double(Finite(bump->GetValue())));
            entry.insert(QStringLiteral("normalTexture"), normal);
        }
    }
    m_materials.append(entry);
    // Cached only once complete, so an exception on the way leaves no half-filled entry to be
    // found.
    return m_materialCache.emplace(material, exported).first->second;
}
