#pragma once

#include "materials/textures/TextureImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include "IParameterOwner.h"

#include <QVariantMap>

// A number that a picture can replace or modulate: a ScalarParameterImpl owning one texture, made with the
// parameter's id as the texture's id. A change of the texture's settings makes the parameter emit changed() and
// tells the parameter's owner the parameter's id. The owner must outlive the parameter.
class TextureScalarParameterImpl : public ScalarParameterImpl, public IParameterOwner
{
    Q_OBJECT

public:
    // textureType is an eTextureType.
    TextureScalarParameterImpl(float value, float min, float max, int precision, int id, IParameterOwner* owner,
                               float scale, int textureType);

    const ITexture* GetTexture() const override;
    ITexture* GetTexture() override;

    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;

    // Implementation only API.

    TextureImpl& GetTextureImpl() { return m_texture; }
    // The value at its default and the texture at its defaults.
    bool IsDefault() const override;
    // The element named name: value x scale as text when the texture is at its defaults, else a "value" child
    // with that text and a "texture" child.
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name, const sModelSavingContext& context);
    // Either shape; false, changing nothing, when there is no such element. Assigns without changed().
    bool ReadXml(const QDomNode& parent, const char* name, const sModelLoadingContext& context);
    using ScalarParameterImpl::ReadXml;
    using ScalarParameterImpl::WriteXml;
    // {"value": the value (not x scale), "image": the texture's map}.
    QVariantMap ToVariantMap() const;
    // The texture from "image" first, then "value" through the clamping no-undo setter (missing reads as 0). An
    // empty map changes nothing.
    void FromVariantMap(const QVariantMap& map);

private:
    TextureImpl m_texture;
};
