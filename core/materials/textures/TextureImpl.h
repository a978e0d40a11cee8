#pragma once

#include "render/AdoptedRenderContext.h"
#include "render/GlTexture.h"
#include "render/TextureGl.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/FileNameParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/Vec2ParameterImpl.h"

#include "IImage.h"
#include "IParameterOwner.h"
#include "ITexture.h"

#include <QSize>
#include <QVariantMap>

#include <atomic>
#include <memory>

class IImageManager;
class QDomDocument;
class QDomElement;
class QDomNode;
class RenderContext;
struct sMaterialTexture;

// The three kinds of texture.
enum eTextureType : int
{
    TextureTypeColor = 0,
    TextureTypeSingleValue = 1,
    TextureTypeBump = 2,
};

// See ITexture.h. Owns its sixteen settings and reports every change of them to its owner with its own id. From the
// source picture the image manager gives for the file name it derives a working picture with the pixel settings
// applied (UpdateImage), and from that, lazily on the GL thread, its GL textures.
//
// Ids the texture treats specially: 6, the scene's environment, is always active and falls back to a 1x1 white
// float picture; 99, an image node's picture, is padded to powers of two and its crop only describes that padding;
// 3, 99, 113, 123 and 157 get premultiplied alpha.
//
// The image manager is the running application's; without one (tools, tests without Init) the file filters are
// empty and no picture is loaded or made. The texture keeps no pointer to a render context: only the context's
// deletion queue, weakly, so a texture outliving its renderer drops its names instead of queuing them on nothing.
class TextureImpl : public ITexture, public IParameterOwner
{
    Q_OBJECT

public:
    // The owner must answer GetCoreInstance already and must outlive the texture.
    TextureImpl(IParameterOwner* owner, int id, int type);
    ~TextureImpl() override;

    IBooleanParameter* GetEnabledParameter() override;
    IFileNameParameter* GetFileNameParameter() override;
    IBooleanParameter* GetNormalMapParameter() override;
    IBooleanParameter* GetInvertParameter() override;
    IEnumParameter* GetMappingParameter() override;
    IVec2Parameter* GetRepeatParameter() override;
    IVec2Parameter* GetOffsetParameter() override;
    IScalarParameter* GetRotationParameter() override;
    IScalarParameter* GetCropLeftParameter() override;
    IScalarParameter* GetCropTopParameter() override;
    IScalarParameter* GetCropRightParameter() override;
    IScalarParameter* GetCropBottomParameter() override;
    IEnumParameter* GetWrapXParameter() override;
    IEnumParameter* GetWrapYParameter() override;
    IScalarParameter* GetBrightnessParameter() override;
    IScalarParameter* GetContrastParameter() override;
    IScalarParameter* GetGammaParameter() override;
    IEnumParameter* GetChannelParameter() override;
    IEnumParameter* GetFilteringParameter() override;
    bool IsEmpty() override;
    // Bytes that do not parse (or pass the XML limits) read nothing, but the command is pushed all the same.
    bool LoadFromXml(const QByteArray& xml, const sModelLoadingContext& context) override;
    QByteArray SaveToXml(const sModelSavingContext& context) override;
    QImage GetPreview() override;
    // Does not tell the owner.
    void SetValues(bool enabled, const QString& fileName, const glm::vec4& crop, int wrapX, int wrapY, int mapping,
                   const glm::vec2& repeat, const glm::vec2& offset, float rotation, bool invert, float brightness,
                   float contrast, float gamma, bool normalMap, int filtering, int channel) override;

    // IParameterOwner of the texture's own parameters: commands and the core instance are the owner's; a change
    // updates the texture and then tells the owner the texture's id.
    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;

    // Implementation only API.

    int GetId() const { return m_iId; }
    int GetType() const { return m_iType; }
    // Tells the owner the texture's id (undo commands of the texture as a whole).
    void NotifyOwner();

    // The source picture follows the file name: the image manager's picture (the placeholder when it cannot be
    // loaded), none for an empty name or when loading throws. Then UpdateImage.
    void Reload();
    // A picture made elsewhere (a callout's text) as the source, no file involved; then UpdateImage.
    void SetImage(std::shared_ptr<IImage> image);
    // Rebuilds the working picture from the source with the pixel settings; clears the GL up-to-date flags.
    void UpdateImage();
    // Crop rectangle and texture matrix from the crop, repeat, offset and rotation.
    void UpdateTransform();

    // Appends the settings as children of the "texture" element.
    void WriteXml(QDomDocument& document, QDomElement& textureElement, const sModelSavingContext& context);
    // Reads whatever children there are, without signals (crop aside) nor owner call, then updates the transform
    // and reloads. False for a null node.
    bool ReadXml(const QDomNode& textureElement, const sModelLoadingContext& context);
    QVariantMap ToVariantMap() const;
    // An empty map, or one equal to the current settings, changes nothing; otherwise SetValues.
    void FromVariantMap(const QVariantMap& map);
    // 1 enabled, 2 inverted, 4 normal map.
    int GetFlags() const;
    // No file, enabled, no transform nor crop, wraps and mapping 0, not inverted, no normal map, no adjustment.
    // Channel and filtering are not looked at.
    bool IsDefault() const;
    // Hides mapping, repeat, offset and rotation; wrap and filtering shown as asked.
    void HideMappingParameters(bool showWrapAndFiltering);

    // The picture the renderer and the exporters read; null without a source (the environment aside).
    std::shared_ptr<IImage> GetWorkingImage() const;
    // The picture as the file or SetImage gave it, before any setting or padding; null without one.
    const std::shared_ptr<IImage>& GetSourceImage() const { return m_pSourceImage; }
    bool HasAlpha() const { return m_bHasAlpha; }
    // (Enabled, or the environment) and a working picture.
    bool IsActive() const;
    bool HasTransform() const { return m_bTransform; }
    // The rows (m00, m01, m02) and (m10, m11, m12): (u, v) maps to (m00 u + m01 v + m02, m10 u + m11 v + m12).
    const float* GetTransform() const { return m_transform; }
    // (u, v) through the texture matrix when the transform flag is set.
    glm::vec2 TransformTexCoord(const glm::vec2& uv) const;
    bool HasCrop() const { return m_bCrop; }
    // uMin, vMin, uMax, vMax.
    glm::vec4 GetCropRect() const { return m_cropRect; }
    int GetWrapX() const { return m_wrapX.GetValue(); }
    int GetWrapY() const { return m_wrapY.GetValue(); }
    int GetMapping() const { return m_mapping.GetValue(); }
    bool IsNormalMap() const { return m_normalMap.GetValue(); }
    const QString& GetFileName() const { return m_fileName.GetValue(); }

    // GL thread, context current. The 2-D texture (for the environment, see UpdateIrradianceCubeMap) built from
    // the working picture when it changed; at most 2048 a side, power-of-two sized, mip-mapped.
    void UpdateGLTexture(RenderContext* context);
    // The environment cube map blurred for the roughness, faces sampled through the orientation (the scene's
    // environment matrix). Only for an active texture.
    void UpdateEnvironmentCubeMap(float blur, const glm::mat4& orientation, RenderContext* context);
    // The 32-texel irradiance cube map of the environment, held in the 2-D texture's name.
    void UpdateIrradianceCubeMap(const glm::mat4& orientation, RenderContext* context);
    GLuint GetGLTexture() const { return m_texture.GetName(); }
    // The next render pass rebuilds the 2-D (or irradiance) texture and the environment cube map: a setting they
    // are made with (blur, orientation) changed.
    void MarkGLDataOutOfDate();
    bool IsGLTextureUpToDate() const { return m_bGLTextureUpToDate; }
    bool IsCubeTextureUpToDate() const { return m_bCubeTextureUpToDate; }
    GLuint GetGLCubeTexture() const { return m_cubeTexture.GetName(); }
    // What a bind of the 2-D texture applies (ApplyTextureSampling).
    sTextureSampling GetSampling() const;
    // What a material program binds (MaterialProgram::BindMaterialTexture): the sampling and the transform while
    // the texture is active and uploaded, else texture 0.
    sMaterialTexture GetMaterialTexture() const;

    // How the last UpdateGLTexture sent its picture, for tests.
    eTextureUploadPath GetLastUploadPath() const { return m_eLastUpload; }
    // The panorama size the last cube map was sampled from, after any reduction and blur, and its face size.
    QSize GetLastCubeSource() const { return m_lastCubeSource; }
    int GetLastCubeFaceSize() const { return m_iLastCubeFaceSize; }

public slots:
    // Rebuilds when the reloaded picture is the source.
    void onImageUpdated(const IImage* image);

private:
    bool IsSingleValue() const;
    IImageManager* ImageManager() const;
    // Forgets the GL names when the context is not the one they were made under.
    void AdoptRenderContext(RenderContext* context);
    void SetWorkingImage(std::shared_ptr<IImage> image);

    IParameterOwner* m_pOwner;
    int m_iId;
    int m_iType;

    BooleanParameterImpl m_enabled;
    FileNameParameterImpl m_fileName;
    BooleanParameterImpl m_normalMap;
    BooleanParameterImpl m_invert;
    EnumParameterImpl m_mapping;
    Vec2ParameterImpl m_repeat;
    Vec2ParameterImpl m_offset;
    ScalarParameterImpl m_rotation;
    ScalarParameterImpl m_cropLeft;
    ScalarParameterImpl m_cropTop;
    ScalarParameterImpl m_cropRight;
    ScalarParameterImpl m_cropBottom;
    EnumParameterImpl m_wrapX;
    EnumParameterImpl m_wrapY;
    ScalarParameterImpl m_brightness;
    ScalarParameterImpl m_contrast;
    ScalarParameterImpl m_gamma;
    EnumParameterImpl m_channel;
    EnumParameterImpl m_filtering;

    std::shared_ptr<IImage> m_pSourceImage;
    // Swapped whole (atomically) while the GL thread may be reading it.
    std::shared_ptr<IImage> m_pWorkingImage;
    // Set after each swap: IsActive runs for every texture of every drawn layer, and loading the pointer
    // takes a lock.
    std::atomic<bool> m_bHasWorkingImage{false};
    bool m_bTransform = false;
    float m_transform[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    bool m_bCrop = false;
    glm::vec4 m_cropRect = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    bool m_bHasAlpha = false;

    AdoptedRenderContext m_renderContext;
    GlTexture m_texture;
    GlTexture m_cubeTexture;
    std::atomic<bool> m_bGLTextureUpToDate{false};
    std::atomic<bool> m_bCubeTextureUpToDate{false};
    eTextureUploadPath m_eLastUpload = TextureUploadNone;
    QSize m_lastCubeSource;
    int m_iLastCubeFaceSize = 0;
};
