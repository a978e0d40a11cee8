#pragma once

#include "IParameter.h"

class ITexture;

// A float within [min, max], shown with GetPrecision() decimals, with an optional texture slot. Setters
// ignore NaN and infinite input, clamp to the range and then follow IParameter's contract.
class IScalarParameter : public IParameter
{
public:
    virtual float GetMin() const = 0;
    virtual float GetMax() const = 0;
    virtual int GetPrecision() const = 0;
    // Replaces both bounds without re-clamping the value and without changed(); the next set clamps.
    virtual void SetRange(float min, float max) = 0;
    // The value as the user sees it (the renderer's scaled internal value does not cross this interface).
    virtual float GetValue() const = 0;
    virtual void SetValue(float value) = 0;
    virtual void SetValueNoUndo(float value) = 0;
    // The texture slot of a texture-capable scalar (a layer's mask, bump, anisotropy, roughness); null
    // otherwise.
    virtual const ITexture* GetTexture() const = 0;
    virtual ITexture* GetTexture() = 0;
};
