#pragma once

#include "scene/parameters/ValueParameterImpl.h"

#include "IColorParameter.h"

class QDomDocument;
class QDomNode;

// See IColorParameter.h. Red, green and blue given at construction are also the default; alpha starts at 1.
// Values with a NaN or infinite component are refused, like a vector's.
class ColorParameterImpl : public ValueParameterImpl<IColorParameter, glm::vec4>
{
    Q_OBJECT

public:
    ColorParameterImpl(const glm::vec3& rgb, int id, IParameterOwner* owner);

    // A plain colour has no texture.
    const ITexture* GetTexture() const override;
    ITexture* GetTexture() override;

    // Implementation only API.
    // Red, green and blue equal the default's; alpha is not compared.
    virtual bool IsDefault() const;
    // Red, green and blue from the element's vector text (one number sets all three), alpha kept; a text
    // with a non-finite number keeps the colour. Assigns without changed(); true when the element exists.
    bool ReadXml(const QDomNode& parent, const char* name);
    // Red, green and blue as vector text: a single number for a grey.
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const;

private:
    glm::vec3 m_default;
};
