#pragma once

#include "IParameter.h"

#include <glm/glm.hpp>

class ITexture;

// An RGBA colour, components 0 to 1 (alpha 1 unless set), with an optional texture slot. Setters follow
// IParameter's contract; a value differs when any of the four components does.
class IColorParameter : public IParameter
{
public:
    virtual const glm::vec4& GetValue() const = 0;
    virtual void SetValue(const glm::vec4& value) = 0;
    virtual void SetValueNoUndo(const glm::vec4& value) = 0;
    // The texture that accompanies the colour; null for a plain colour.
    virtual const ITexture* GetTexture() const = 0;
    virtual ITexture* GetTexture() = 0;
};
