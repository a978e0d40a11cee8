#pragma once

#include "materials/textures/TextureImpl.h"

#include "IParameterOwner.h"

#include <utility>

class QDomDocument;
class QDomNode;
struct sModelLoadingContext;
struct sModelSavingContext;

// A value that a picture can replace or modulate: the parameter TBase (ColorParameterImpl or ScalarParameterImpl)
// owning one texture, made with the parameter's id as the texture's id. A change of the texture's settings makes
// the parameter emit changed() and tells the parameter's owner the parameter's id. The owner must outlive the
// parameter. Its members are instantiated for those two in TextureParameterImpl.cpp.
template <typename TBase>
class TextureParameterImpl : public TBase, public IParameterOwner
{
public:
    const ITexture* GetTexture() const override;
    ITexture* GetTexture() override;

    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;
    // Also answers "IParameterOwner" with the texture's owner, as every parameter owner does.
    void* qt_metacast(const char* className) override;

    // Implementation only API.

    TextureImpl& GetTextureImpl() { return m_texture; }
    const TextureImpl& GetTextureImpl() const { return m_texture; }
    // The value at its default and the texture at its defaults.
    bool IsDefault() const override;
    // The element named name: the value's text (TBase::WriteXml) when the texture is at its defaults, else a
    // "value" child with that text and a "texture" child.
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name, const sModelSavingContext& context);
    // Either shape; false, changing nothing, when there is no such element. Assigns without changed().
    bool ReadXml(const QDomNode& parent, const char* name, const sModelLoadingContext& context);
    using TBase::ReadXml;
    using TBase::WriteXml;

protected:
    // TBase's arguments, which name the parameter's id; textureType is an eTextureType.
    template <typename... TBaseArguments>
    explicit TextureParameterImpl(int textureType, TBaseArguments&&... baseArguments)
        : TBase(std::forward<TBaseArguments>(baseArguments)...), m_texture(this, this->GetId(), textureType)
    {
    }

    TextureImpl m_texture;
};
