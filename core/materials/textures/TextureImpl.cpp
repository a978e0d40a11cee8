/*
 * Holds a texture's settings and turns each change into the least work that brings its derived
 * state up to date. The parameters have the texture as their owner, so a change arrives at
 * OnParameterChanged, which reloads the source, rebuilds the working picture or only recomputes
 * the matrix, and then passes the texture's own id on to its owner. Loading and SetValues go round
 * that path and finish with one transform update and one reload. UpdateTransform has to precede
 * UpdateImage whenever the crop changes, since the picture is cut by the rectangle it stores. The
 * working picture is handed over atomically because the GL thread may be reading it.
 */
#include "materials/textures/TextureImpl.h"

#include "materials/XmlDocumentText.h"
#include "materials/XmlLimits.h"
#include "materials/textures/TextureLoadCommand.h"
#include "render/MaterialProgram.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IImageManager.h"
#include "ParameterIds.h"

#include <QCoreApplication>
#include <QDomDocument>

#include <algorithm>
#include <cmath>

namespace {

// Each parameter reports its change under one of these ids, and OnParameterChanged sorts them by
// the work they cause. The four crop edges share one id because a change of any of them needs the
// same update.
constexpr int EnabledId = 204;
constexpr int FileNameId = 205;
constexpr int CropId = 206;
constexpr int RepeatId = 207;
constexpr int OffsetId = 208;
constexpr int RotationId = 209;
constexpr int InvertId = 210;
constexpr int WrapXId = 211;
constexpr int WrapYId = 212;
constexpr int MappingId = 213;
constexpr int BrightnessId = 214;
constexpr int ContrastId = 215;
constexpr int GammaId = 216;
constexpr int NormalMapId = 217;
constexpr int FilteringId = 218;
constexpr int ChannelId = 219;

constexpr float DegreesToRadians = 0.017453292f;

// The position in a list is the value the parameter holds, so reordering would change the meaning
// of stored values. The channel position also serves as the component index into a pixel in
// UpdateImage and GetPreview.
const char* const MappingOptions[] = {"UV0", "UV1", nullptr};
const char* const WrapOptions[] = {"Repeat", "Clamp", "Mirror", nullptr};
const char* const ChannelOptions[] = {"Red", "Green", "Blue", "Alpha", nullptr};
const char* const FilteringOptions[] = {"Nearest", "Linear", nullptr};

QVector<sFileFilter> ImageFileFilters()
{
    QVector<sFileFilter> filters;
    if (IImageManager* images = RunningImageManager()) {
        for (const sImageLoaderInfo& loader : images->GetLoaderInfos())
            filters.append({loader.description, loader.extensions});
    }
    return filters;
}

} // namespace

// No picture is made here: until the first Reload, SetImage or UpdateImage even the environment
// has no working picture and is not active. The owner, id and type are declared ahead of the
// parameters, so they are already set when the parameters are built with this texture as their
// owner.
TextureImpl::TextureImpl(IParameterOwner* owner, int id, int type)
    : m_pOwner(owner), m_iId(id), m_iType(type), m_enabled(true, EnabledId, this),
      m_fileName(ImageFileFilters(), FileNameId, this), m_normalMap(true, NormalMapId, this),
      m_invert(false, InvertId, this), m_mapping(0, MappingOptions, MappingId, this),
      m_repeat(glm::vec2(1.0f), 3, RepeatId, this), m_offset(glm::vec2(0.0f), 3, OffsetId, this),
      m_rotation(0.0f, -360.0f, 360.0f, 3, RotationId, this), m_cropLeft(0.0f, 0.0f, 1.0f, 3, CropId, this),
      m_cropTop(0.0f, 0.0f, 1.0f, 3, CropId, this), m_cropRight(1.0f, 0.0f, 1.0f, 3, CropId, this),
      m_cropBottom(1.0f, 0.0f, 1.0f, 3, CropId, this), m_wrapX(0, WrapOptions, WrapXId, this),
      m_wrapY(0, WrapOptions, WrapYId, this), m_brightness(0.0f, -1.0f, 1.0f, 3, BrightnessId, this),
      m_contrast(0.0f, -1.0f, 1.0f, 3, ContrastId, this), m_gamma(1.0f, 0.01f, 10.0f, 3, GammaId, this),
      m_channel(0, ChannelOptions, ChannelId, this), m_filtering(1, FilteringOptions, FilteringId, this)
{
    const bool bump = type == TextureTypeBump;
    m_normalMap.SetVisible(bump);
    m_normalMap.SetEnabled(bump);
    m_brightness.SetEnabled(!bump);
    m_contrast.SetEnabled(!bump);
    m_gamma.SetEnabled(!bump);
    // A bump texture shows the channel even while it is disabled, since turning the normal map off
    // makes it usable; UpdateImage then switches it on.
    m_channel.SetVisible(type == TextureTypeSingleValue || bump);
    m_channel.SetEnabled(IsSingleValue());
    UpdateTransform();
    // Direct: a reload exchanges the picture's contents on the manager's thread, and the working picture must
    // follow before anyone draws from it.
    if (IImageManager* images = ImageManager())
        connect(images, &IImageManager::imageUpdated, this, &TextureImpl::onImageUpdated, Qt::DirectConnection);
}

// The GL names go to the queue of the context they were made under, or are dropped once it is gone.
TextureImpl::~TextureImpl() = default;

// This and the getters below return addresses of members, so the pointers last only as long as the
// texture and must not be deleted.
IBooleanParameter* TextureImpl::GetEnabledParameter()
{
    return &m_enabled;
}

IFileNameParameter* TextureImpl::GetFileNameParameter()
{
    return &m_fileName;
}

IBooleanParameter* TextureImpl::GetNormalMapParameter()
{
    return &m_normalMap;
}

IBooleanParameter* TextureImpl::GetInvertParameter()
{
    return &m_invert;
}

IEnumParameter* TextureImpl::GetMappingParameter()
{
    return &m_mapping;
}

IVec2Parameter* TextureImpl::GetRepeatParameter()
{
    return &m_repeat;
}

IVec2Parameter* TextureImpl::GetOffsetParameter()
{
    return &m_offset;
}

IScalarParameter* TextureImpl::GetRotationParameter()
{
    return &m_rotation;
}

IScalarParameter* TextureImpl::GetCropLeftParameter()
{
    return &m_cropLeft;
}

IScalarParameter* TextureImpl::GetCropTopParameter()
{
    return &m_cropTop;
}

IScalarParameter* TextureImpl::GetCropRightParameter()
{
    return &m_cropRight;
}

IScalarParameter* TextureImpl::GetCropBottomParameter()
{
    return &m_cropBottom;
}

IEnumParameter* TextureImpl::GetWrapXParameter()
{
    return &m_wrapX;
}

IEnumParameter* TextureImpl::GetWrapYParameter()
{
    return &m_wrapY;
}

IScalarParameter* TextureImpl::GetBrightnessParameter()
{
    return &m_brightness;
}

IScalarParameter* TextureImpl::GetContrastParameter()
{
    return &m_contrast;
}

IScalarParameter* TextureImpl::GetGammaParameter()
{
    return &m_gamma;
}

IEnumParameter* TextureImpl::GetChannelParameter()
{
    return &m_channel;
}

IEnumParameter* TextureImpl::GetFilteringParameter()
{
    return &m_filtering;
}

// Asks about the source, so an environment showing its white fallback still counts as empty.
bool TextureImpl::IsEmpty()
{
    return !m_pSourceImage;
}

bool TextureImpl::LoadFromXml(const QByteArray& xml, const sModelLoadingContext& context)
{
    // Made before anything is read and completed by CaptureAfter once reading is done, so the
    // command spans the whole change. Moving either call across ReadXml would lose one side of it.
    auto command = std::make_unique<TextureLoadCommand>(this);
    QDomDocument document;
    // The limits are tested first, so text beyond them never reaches the parser.
    if (IsWithinXmlLimits(xml) && document.setContent(xml))
        ReadXml(document.documentElement(), context);
    command->CaptureAfter();
    // Ownership goes to the owner with this call. The result is true even when nothing could be
    // read.
    m_pOwner->PushCommand(command.release());
    return true;
}

QByteArray TextureImpl::SaveToXml(const sModelSavingContext& context)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("texture"));
    document.appendChild(root);
    WriteXml(document, root, context);
    return SerializeXmlDocument(document);
}

void TextureImpl::SetValues(bool enabled, const QString& fileName, const glm::vec4& crop, int wrapX, int wrapY,
                            int mapping, const glm::vec2& repeat, const glm::vec2& offset, float rotation, bool invert,
                            float brightness, float contrast, float gamma, bool normalMap, int filtering, int channel)
{
    m_enabled.SetValueNoUndo(enabled);
    m_fileName.SetValueNoUndo(fileName);
    m_cropLeft.SetValueNoUndo(crop.x);
    m_cropTop.SetValueNoUndo(crop.y);
    m_cropRight.SetValueNoUndo(crop.z);
    m_cropBottom.SetValueNoUndo(crop.w);
    m_wrapX.SetValueNoUndo(wrapX);
    m_wrapY.SetValueNoUndo(wrapY);
    m_mapping.SetValueNoUndo(mapping);
    m_repeat.SetValueNoUndo(repeat);
    m_offset.SetValueNoUndo(offset);
    m_rotation.SetValueNoUndo(rotation);
    m_invert.SetValueNoUndo(invert);
    m_brightness.SetValueNoUndo(brightness);
    m_contrast.SetValueNoUndo(contrast);
    m_gamma.SetValueNoUndo(gamma);
    m_normalMap.SetValueNoUndo(normalMap);
    m_filtering.SetValueNoUndo(filtering);
    m_channel.SetValueNoUndo(channel);
    // The transform comes first because Reload ends in UpdateImage, which reads the crop flag and
    // rectangle. For an image node with a picture, that rebuild also replaces the right and bottom
    // crop given here with those of its padding.
    UpdateTransform();
    Reload();
}

ICoreInstance* TextureImpl::GetCoreInstance()
{
    return m_pOwner->GetCoreInstance();
}

// Lets edits of a single setting land with the same receiver as the commands of the whole texture.
void TextureImpl::PushCommand(QUndoCommand* command)
{
    m_pOwner->PushCommand(command);
}

// The owner hears of the change last, when the source, working picture and matrix already match
// the new value.
void TextureImpl::OnParameterChanged(int id)
{
    switch (id) {
    case FileNameId:
        // Reload rebuilds the picture itself, so no UpdateImage is needed here.
        Reload();
        break;
    case CropId:
        // UpdateImage cuts by the rectangle computed here; in the other order it would use the
        // previous crop.
        UpdateTransform();
        UpdateImage();
        break;
    case EnabledId:
    case InvertId:
    case BrightnessId:
    case ContrastId:
    case GammaId:
    case NormalMapId:
    case ChannelId:
        UpdateImage();
        break;
    case RepeatId:
    case OffsetId:
    case RotationId:
        // Repeat, offset and rotation act on texture coordinates, not on pixels, so the working
        // picture and the GL textures stay valid.
        UpdateTransform();
        break;
    default:
        // Wrap, mapping and filtering are applied by the renderer at every bind.
        break;
    }
    NotifyOwner();
}

// Replaces the setting's id by the texture's, so the owner learns which texture changed but not
// which setting.
void TextureImpl::NotifyOwner()
{
    m_pOwner->OnParameterChanged(m_iId);
}

// The result is gathered in a local and assigned once, after loading has succeeded or failed. With
// an empty file name it also drops a picture given through SetImage.
void TextureImpl::Reload()
{
    std::shared_ptr<IImage> source;
    IImageManager* images = ImageManager();
    if (images && !m_fileName.GetValue().isEmpty()) {
        try {
            source = images->GetImage(m_fileName.GetValue(), true);
        } catch (const Exception&) {
            source.reset();
        } catch (const std::exception&) {
            source.reset();
        }
    }
    m_pSourceImage = std::move(source);
    UpdateImage();
}

// The file name is left as it is, so the next Reload replaces this picture with whatever that name
// gives.
void TextureImpl::SetImage(std::shared_ptr<IImage> image)
{
    m_pSourceImage = std::move(image);
    UpdateImage();
}

// Changes numbers only; after a crop change the caller must still rebuild the picture.
void TextureImpl::UpdateTransform()
{
    const float left = m_cropLeft.GetValue();
    const float top = m_cropTop.GetValue();
    const float right = m_cropRight.GetValue();
    const float bottom = m_cropBottom.GetValue();
    // An image node's crop only records its padding to powers of two: cropping by it would shrink the picture
    // again at every rebuild.
    m_bCrop =
        m_iId != ParameterIds::ImageNodeTexture && (left != 0.0f || top != 0.0f || right != 1.0f || bottom != 1.0f);
    // Top and bottom are measured downwards but v runs upwards, so they swap and are taken from 1:
    // top 0.25 with bottom 1 covers v from 0 to 0.75.
    m_cropRect = glm::vec4(left, 1.0f - bottom, right, 1.0f - top);

    const glm::vec2 repeat = m_repeat.GetValue();
    const glm::vec2 offset = m_offset.GetValue();
    const float rotation = m_rotation.GetValue();
    // Judged by the settings and not by the matrix, so a rotation of 360 degrees still counts as a
    // transform.
    m_bTransform = repeat != glm::vec2(1.0f) || offset != glm::vec2(0.0f) || rotation != 0.0f;
    const float r = rotation * DegreesToRadians;
    const float s = std::sin(r);
    const float c = std::cos(r);
    // Rotation and repeat turn about the centre: the third term of each row is chosen so that
    // (0.5, 0.5) lands on 0.5 plus the offset. With repeat 2 and nothing else the u row is (2, 0,
    // -0.5), taking 0 to 1 onto -0.5 to 1.5. At 90 degrees with repeat 1, (1, 0.5) goes to (0.5,
    // 0).
    m_transform[0] = c * repeat.x;
    m_transform[1] = s * repeat.x;
    m_transform[2] = offset.x + 0.5f - (s * repeat.x + c * repeat.x) / 2.0f;
    m_transform[3] = -s * repeat.y;
    m_transform[4] = c * repeat.y;
    m_transform[5] = offset.y + 0.5f - (c * repeat.y - s * repeat.y) / 2.0f;
}

// Without a transform the coordinates come back untouched, free of rounding. With repeat 2 in both
// directions (0.25, 0.25) becomes (0, 0).
glm::vec2 TextureImpl::TransformTexCoord(const glm::vec2& uv) const
{
    if (!m_bTransform)
        return uv;
    return glm::vec2(m_transform[0] * uv.x + m_transform[1] * uv.y + m_transform[2],
                     m_transform[3] * uv.x + m_transform[4] * uv.y + m_transform[5]);
}

// A newly built texture of any type gives 5, since it starts enabled and with the normal map
// setting on.
int TextureImpl::GetFlags() const
{
    return (m_enabled.GetValue() ? 1 : 0) | (m_invert.GetValue() ? 2 : 0) | (m_normalMap.GetValue() ? 4 : 0);
}

bool TextureImpl::IsDefault() const
{
    return m_fileName.GetValue().isEmpty() && m_enabled.GetValue() && !m_bTransform && !m_bCrop &&
           m_wrapX.GetValue() == 0 && m_wrapY.GetValue() == 0 && m_mapping.GetValue() == 0 && !m_invert.GetValue() &&
           !m_normalMap.GetValue() && m_brightness.GetValue() == 0.0f && m_contrast.GetValue() == 0.0f &&
           m_gamma.GetValue() == 1.0f;
}

// Affects display only: the hidden settings keep their values and still take part in the transform
// and in sampling.
void TextureImpl::HideMappingParameters(bool showWrapAndFiltering)
{
    m_mapping.SetVisible(false);
    m_repeat.SetVisible(false);
    m_offset.SetVisible(false);
    m_rotation.SetVisible(false);
    m_wrapX.SetVisible(showWrapAndFiltering);
    m_wrapY.SetVisible(showWrapAndFiltering);
    m_filtering.SetVisible(showWrapAndFiltering);
}

// The caller receives its own reference, so the picture stays alive while it is used even if
// another one is swapped in meanwhile.
std::shared_ptr<IImage> TextureImpl::GetWorkingImage() const
{
    return std::atomic_load(&m_pWorkingImage);
}

void TextureImpl::SetWorkingImage(std::shared_ptr<IImage> image)
{
    // Read before the move, which leaves the argument empty.
    const bool has = image != nullptr;
    std::atomic_store(&m_pWorkingImage, std::move(image));
    // The release store pairs with the acquire in IsActive: a thread that sees true also sees the
    // pointer stored before it. The two stores are separate steps, so a reader still has to test
    // the picture it gets for null.
    m_bHasWorkingImage.store(has, std::memory_order_release);
}

// The environment counts even when disabled because UpdateImage then gives it the white picture.
bool TextureImpl::IsActive() const
{
    return (m_enabled.GetValue() || m_iId == ParameterIds::SceneEnvironmentColor) &&
           m_bHasWorkingImage.load(std::memory_order_acquire);
}

sTextureSampling TextureImpl::GetSampling() const
{
    sTextureSampling sampling;
    sampling.texture = m_texture.GetName();
    sampling.wrapX = m_wrapX.GetValue();
    sampling.wrapY = m_wrapY.GetValue();
    sampling.filtering = m_filtering.GetValue();
    return sampling;
}

sMaterialTexture TextureImpl::GetMaterialTexture() const
{
    sMaterialTexture binding;
    // A texture whose picture has not been uploaded yet has name 0 and returns the default
    // binding, just like an inactive one.
    if (!IsActive() || !m_texture.GetName())
        return binding;
    binding.sampling = GetSampling();
    // Without a transform the binding keeps the matrix it was constructed with.
    if (m_bTransform)
        std::copy(m_transform, m_transform + 6, binding.transform);
    return binding;
}

void TextureImpl::onImageUpdated(const IImage* image)
{
    // A reload changes the contents of the same picture object, so comparing addresses is enough
    // and the source need not be fetched again. The test for null keeps an empty texture from
    // matching a null picture.
    if (image && image == m_pSourceImage.get())
        UpdateImage();
}

// A bump texture without the normal map setting holds heights, one number per pixel, and so picks
// a channel like a single value does.
bool TextureImpl::IsSingleValue() const
{
    return m_iType == TextureTypeSingleValue || (m_iType == TextureTypeBump && !m_normalMap.GetValue());
}

// Looked up at each call and not stored, so callers must be ready for null.
IImageManager* TextureImpl::ImageManager() const
{
    return RunningImageManager();
}
