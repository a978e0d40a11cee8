#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

class IBooleanParameter;
class IEnumParameter;
class IFileNameParameter;
class IScalarParameter;
class IVec2Parameter;
struct sModelLoadingContext;
struct sModelSavingContext;

// One texture slot: its picture and how it is mapped, filtered and adjusted. The texture-capable parameter or the
// image node that holds it owns it. Its settings report to the owner with the id given to the texture when it was
// made. GUI thread, or a reader's worker while a document loads.
class SHARED_EXPORT ITexture : public QObject
{
    Q_OBJECT

public:
    ITexture();

    // Id 204.
    virtual IBooleanParameter* GetEnabledParameter() = 0;
    // The picture file; its filters are the registered image decoders (id 205).
    virtual IFileNameParameter* GetFileNameParameter() = 0;
    // The picture is a normal map, for bump textures (id 217).
    virtual IBooleanParameter* GetNormalMapParameter() = 0;
    // Id 210.
    virtual IBooleanParameter* GetInvertParameter() = 0;
    // UV set: "UV0", "UV1" (id 213).
    virtual IEnumParameter* GetMappingParameter() = 0;
    // Repetitions in u and v (id 207).
    virtual IVec2Parameter* GetRepeatParameter() = 0;
    // Offset in u and v (id 208).
    virtual IVec2Parameter* GetOffsetParameter() = 0;
    // Degrees (id 209).
    virtual IScalarParameter* GetRotationParameter() = 0;
    // The four crop edges, 0..1, share id 206.
    virtual IScalarParameter* GetCropLeftParameter() = 0;
    virtual IScalarParameter* GetCropTopParameter() = 0;
    virtual IScalarParameter* GetCropRightParameter() = 0;
    virtual IScalarParameter* GetCropBottomParameter() = 0;
    // Wrapping in u: "Repeat", "Clamp", "Mirror" (id 211).
    virtual IEnumParameter* GetWrapXParameter() = 0;
    // Wrapping in v, same options (id 212).
    virtual IEnumParameter* GetWrapYParameter() = 0;
    // -1..1 (id 214).
    virtual IScalarParameter* GetBrightnessParameter() = 0;
    // -1..1 (id 215).
    virtual IScalarParameter* GetContrastParameter() = 0;
    // Id 216.
    virtual IScalarParameter* GetGammaParameter() = 0;
    // The channel a single-value texture reads: "Red", "Green", "Blue", "Alpha" (id 219).
    virtual IEnumParameter* GetChannelParameter() = 0;
    // "Nearest", "Linear" (id 218).
    virtual IEnumParameter* GetFilteringParameter() = 0;
    // True when no picture is loaded.
    virtual bool IsEmpty() = 0;
    // Reads a "texture" document into the texture as one undoable command (pasting); returns true.
    virtual bool LoadFromXml(const QByteArray& xml, const sModelLoadingContext& context) = 0;
    // A "texture" XML document (copying).
    virtual QByteArray SaveToXml(const sModelSavingContext& context) = 0;
    // At most 400 pixels on the longer side, aspect kept, with brightness, contrast, gamma, invert and channel
    // applied; an empty QImage when no picture is loaded.
    virtual QImage GetPreview() = 0;
    // Every setting at once without undo (crop as left, top, right, bottom), then the texture transform is updated
    // and the picture reloaded. For scene file reading.
    virtual void SetValues(bool enabled, const QString& fileName, const glm::vec4& crop, int wrapX, int wrapY,
                           int mapping, const glm::vec2& repeat, const glm::vec2& offset, float rotation, bool invert,
                           float brightness, float contrast, float gamma, bool normalMap, int filtering,
                           int channel) = 0;

signals:
    // The picture was (re)loaded or its adjustments changed: a new GetPreview is due.
    void previewChanged();

protected:
    // The texture-capable parameter or the image node owns it.
    ~ITexture() override;
};
