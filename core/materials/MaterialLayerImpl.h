#pragma once

#include "materials/IndexOfRefractionImpl.h"
#include "materials/textures/TextureColorParameterImpl.h"
#include "materials/textures/TextureScalarParameterImpl.h"
#include "render/AdoptedRenderContext.h"
#include "render/GlTexture.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/ColorParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"

#include "IMaterialLayer.h"
#include "IParameterOwner.h"

#include <QMap>
#include <QSet>
#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>

class IImage;
class IScene;
class ITexture;
class MaterialProgram;
class QDomDocument;
class QDomElement;
class RenderContext;
struct sLayerProgramInputs;
struct sModelLoadingContext;
struct sModelSavingContext;

// Roughness and anisotropy: shown and stored linearly in percent, used squared (internal value (v x scale)^2).
class TextureRoughnessParameter : public TextureScalarParameterImpl
{
    Q_OBJECT

public:
    using TextureScalarParameterImpl::TextureScalarParameterImpl;

    float ToInternalValue(float value) const override;
};

// One layer of a material: diffuse, emissive and specular parts, mask, bump, anisotropy, refraction and an
// optional thin film, each a parameter owned by the layer (ids 176-202, 189 unused). Keeps the parameters'
// enabled and visible flags consistent with one another, classifies the layer for rendering and shadows, and
// holds its GPU data: the reflectance table texture and the cached programs. The material owns the layer (a
// removed one stays with the removing command); GUI thread, read by the renderer under the scene lock.
class MaterialLayerImpl : public IMaterialLayer, public IParameterOwner
{
    Q_OBJECT

public:
    // The material is the layer's owner: it receives the layer's commands and changes and must outlive it.
    explicit MaterialLayerImpl(IParameterOwner* material);
    ~MaterialLayerImpl() override;

    IStringParameter* GetNameParameter() override;
    IBooleanParameter* GetEnabledParameter() override;
    IScalarParameter* GetMaskParameter() override;
    IBooleanParameter* GetDiffuseEnabledParameter() override;
    IColorParameter* GetDiffuseColorParameter() override;
    IScalarParameter* GetDiffuseOpacityParameter() override;
    IBooleanParameter* GetDiffuseAlphaLayerMaskParameter() override;
    IBooleanParameter* GetEmissiveEnabledParameter() override;
    IColorParameter* GetEmissiveColorParameter() override;
    IScalarParameter* GetEmissiveLevelParameter() override;
    IBooleanParameter* GetSpecularEnabledParameter() override;
    IColorParameter* GetReflectionParameter() override;
    IColorParameter* GetTransmissionParameter() override;
    IIndexOfRefraction* GetIndexOfRefraction() override;
    IScalarParameter* GetReflection90LevelParameter() override;
    IColorParameter* GetReflection90Parameter() override;
    IScalarParameter* GetRoughnessParameter() override;
    IScalarParameter* GetBumpParameter() override;
    IBooleanParameter* GetParallaxMappingParameter() override;
    IScalarParameter* GetAnisotropyParameter() override;
    IScalarParameter* GetAnisotropyAngleParameter() override;
    IScalarParameter* GetRefractionLevelParameter() override;
    IBooleanParameter* GetThinFilmEnabledParameter() override;
    IScalarParameter* GetThinFilmThicknessParameter() override;
    IScalarParameter* GetThinFilmMinThicknessParameter() override;
    IIndexOfRefraction* GetThinFilmIndexOfRefraction() override;
    QByteArray SaveToXml(const sModelSavingContext& context) override;

    // Core instance and commands are the material's, so every layer edit lands in its edit macro. A change
    // updates the dependent parameters for that id, then tells the material the same id.
    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;

    // Implementation only API.
    // The typed parameters, for readers, the render-state seam and the exporters.
    BooleanParameterImpl& Enabled() { return m_enabled; }
    TextureScalarParameterImpl& Mask() { return m_mask; }
    TextureScalarParameterImpl& Bump() { return m_bump; }
    BooleanParameterImpl& DiffuseEnabled() { return m_diffuseEnabled; }
    TextureColorParameterImpl& DiffuseColor() { return m_diffuseColor; }
    ScalarParameterImpl& DiffuseOpacity() { return m_diffuseOpacity; }
    BooleanParameterImpl& EmissiveEnabled() { return m_emissiveEnabled; }
    BooleanParameterImpl& SpecularEnabled() { return m_specularEnabled; }
    TextureColorParameterImpl& Reflection() { return m_reflection; }
    TextureColorParameterImpl& Transmission() { return m_transmission; }
    IndexOfRefractionImpl& IndexOfRefraction() { return m_ior; }
    IndexOfRefractionImpl& ThinFilmIndexOfRefraction() { return m_thinFilmIor; }
    BooleanParameterImpl& ThinFilmEnabled() { return m_thinFilmEnabled; }

    // The "layer" element's attribute and children; the reader sets every value present without undo or
    // notification, converts squared roughness and anisotropy of files before version 0x106, then updates the
    // dependent parameters. Always true.
    void WriteXml(QDomDocument& document, QDomElement& layer, const sModelSavingContext& context);
    bool ReadXml(const QDomElement& layer, const sModelLoadingContext& context, uint16_t version);

    // Re-evaluates the enabled and visible flags that depend on the parameters whose bits are set: bit
    // (id - 175) mod 32; -1 (the pseudo id 175) for all. Releases the reflectance texture when it depends on them.
    void UpdateDependentParameters(uint32_t changedBits);

    // The measured index's derived colour, else the transmission parameter's.
    glm::vec3 GetTransmissionColor() const;
    bool IsTransparent() const;
    bool IsRefractive() const;
    bool HasTintedTransmission() const;

    // Stores the feature mask (forgetting the cached programs when it changed), uploads the textures and, with
    // the specular part on, builds the reflectance texture when it has none. Called by the renderer with its
    // context current.
    void PrepareRenderData(RenderContext* context, IScene* scene);
    // The variants of the prepared mask (plain, with the lightmap bit, with the skinning bit) from the context's
    // program cache, built on first request and then kept; null without a context or cache. GL thread.
    MaterialProgram* GetProgram(RenderContext* context);
    MaterialProgram* GetLightmapProgram(RenderContext* context);
    MaterialProgram* GetSkinnedProgram(RenderContext* context);
    // The features (eProgramFeature) of the variant that draws the layer in the scene: its parts, usable textures
    // and their UV sets, the material's flags and the scene's floor. A layer outside a material is single-sided and
    // not the floor's; a null scene has no floor. Only reads: the web exporter calls it on its worker.
    uint64_t GetProgramMask(IScene* scene) const;
    // What a program binds and sets for this layer in the scene (see sLayerProgramInputs). Allocates nothing.
    void GetProgramInputs(IScene* scene, sLayerProgramInputs& inputs) const;
    // The mask the last PrepareRenderData stored.
    uint64_t GetPreparedProgramMask() const { return m_programMask; }
    // The GL name of the reflectance table, 0 for none.
    unsigned GetReflectanceTexture() const { return m_reflectanceTexture.GetName(); }
    // Queues the texture for deletion on the GL thread; the next PrepareRenderData builds a new one.
    void ReleaseReflectanceTexture();
    // 64 x 1 RGBA8 (64 x 128 with a film and a thickness map): tinted reflectance by cosine j / 63 in RGB,
    // the untinted mean in alpha.
    std::shared_ptr<IImage> CreateReflectanceImage() const;

    // The file names of the texture slots in a fixed order (empty for slots without one), then both index
    // files; and the renaming of the same.
    void CollectTextureFileNames(QSet<QString>& fileNames) const;
    void UpdateTextureFileNames(const QMap<QString, QString>& renames);

private:
    // Tests plant program pointers through it to see PrepareRenderData forget them.
    friend struct MaterialLayerTestAccess;

    // The texture of every slot in the order of the file-name lists; null for slots without a texture.
    std::array<ITexture*, 16> TextureSlots();
    // Calls visitor(name, parameter) for each value element of the "layer" element in file order, and
    // visitor(index) for the index element; VisitThinFilmRows does the same for the "thin-film" element.
    template <typename TVisitor>
    void VisitXmlRows(TVisitor& visitor);
    template <typename TVisitor>
    void VisitThinFilmRows(TVisitor& visitor);
    // Takes the context as the one the GPU data belong to. Another context's (another renderer's) table goes to
    // its own queue and its cache's variants are forgotten.
    void AdoptRenderContext(RenderContext* context);
    // The cached variant, else the context's cache's for the prepared mask with the features added.
    MaterialProgram* CachedProgram(RenderContext* context, MaterialProgram*& cached, uint64_t features);

    IParameterOwner* m_pMaterial;

    StringParameterImpl m_name;
    BooleanParameterImpl m_enabled;
    TextureScalarParameterImpl m_mask;
    TextureScalarParameterImpl m_bump;
    BooleanParameterImpl m_parallaxMapping;
    BooleanParameterImpl m_diffuseEnabled;
    TextureColorParameterImpl m_diffuseColor;
    ScalarParameterImpl m_diffuseOpacity;
    BooleanParameterImpl m_diffuseAlphaLayerMask;
    BooleanParameterImpl m_emissiveEnabled;
    TextureColorParameterImpl m_emissiveColor;
    ScalarParameterImpl m_emissiveLevel;
    BooleanParameterImpl m_specularEnabled;
    TextureColorParameterImpl m_reflection;
    ColorParameterImpl m_reflection90;
    ScalarParameterImpl m_reflection90Level;
    TextureColorParameterImpl m_transmission;
    IndexOfRefractionImpl m_ior;
    TextureRoughnessParameter m_roughness;
    TextureRoughnessParameter m_anisotropy;
    TextureScalarParameterImpl m_anisotropyAngle;
    ScalarParameterImpl m_refractionLevel;
    BooleanParameterImpl m_thinFilmEnabled;
    TextureScalarParameterImpl m_thinFilmThickness;
    ScalarParameterImpl m_thinFilmMinThickness;
    IndexOfRefractionImpl m_thinFilmIor;

    uint64_t m_programMask = 0;
    MaterialProgram* m_pProgram = nullptr;
    MaterialProgram* m_pLightmapProgram = nullptr;
    MaterialProgram* m_pSkinnedProgram = nullptr;
    // A table made and variants cached under another render context mean nothing in this one.
    AdoptedRenderContext m_renderContext;
    GlTexture m_reflectanceTexture;
};
