#pragma once

#include "materials/textures/TextureImpl.h"
#include "scene/parameters/ColorParameterImpl.h"

#include "IParameterOwner.h"

#include <QVariantMap>

// A colour that a picture can replace or modulate: a ColorParameterImpl owning one texture, made with the
// parameter's id as the texture's id. A change of the texture's settings makes the parameter emit changed() and
// tells the parameter's owner the parameter's id. The owner must outlive the parameter.
class TextureColorParameterImpl : public ColorParameterImpl, public IParameterOwner
{
    Q_OBJECT

public:
    // Alpha starts at 1; textureType is an eTextureType.
    TextureColorParameterImpl(const glm::vec3& colour, int id, IParameterOwner* owner, int textureType);

    const ITexture* GetTexture() const override;
    ITexture* GetTexture() override;

    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;

    // Implementation only API.

    TextureImpl& GetTextureImpl() { return m_texture; }
    // The colour's red, green and blue at their default and the texture at its defaults.
    bool IsDefault() const override;
    // The element named name: its text alone when the texture is at its defaults, else a "value" child with
    // that text and a "texture" child.
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name, const sModelSavingContext& context);
    // Either shape; false, changing nothing, when there is no such element. Assigns without changed().
    bool ReadXml(const QDomNode& parent, const char* name, const sModelLoadingContext& context);
    using ColorParameterImpl::ReadXml;
    using ColorParameterImpl::WriteXml;
    // {"color": [r, g, b], "image": the texture's map}.
    QVariantMap ToVariantMap() const;
    // The texture from "image" first; the colour from "color" when it is a list of exactly three numbers (alpha
    // 1, without changed()). An empty map changes nothing.
    void FromVariantMap(const QVariantMap& map);

private:
    TextureImpl m_texture;
};
