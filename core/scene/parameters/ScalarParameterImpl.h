#pragma once

#include "scene/parameters/ParameterImplBase.h"

#include "IScalarParameter.h"

class QDomDocument;
class QDomNode;

// See IScalarParameter.h. Beside the value the user sees it keeps the internal value the owner reads,
// value x scale (scale 1, or 0.01 for values shown in percent). The value given at construction is stored as
// it is and is also the default.
class ScalarParameterImpl : public ParameterImplBase<IScalarParameter>
{
    Q_OBJECT

public:
    // What an edit command stores as old and new value.
    struct SValue
    {
        float value;
        float internalValue;
    };

    ScalarParameterImpl(float value, float min, float max, int precision, int id, IParameterOwner* owner,
                        float scale = 1.0f);

    float GetMin() const override;
    float GetMax() const override;
    int GetPrecision() const override;
    void SetRange(float min, float max) override;
    float GetValue() const override;
    // Compares the input before clamping: 150 on [0, 100] at 100 still pushes a command that changes nothing.
    void SetValue(float value) override;
    void SetValueNoUndo(float value) override;
    // A plain scalar has no texture.
    const ITexture* GetTexture() const override;
    ITexture* GetTexture() override;

    // Implementation only API.
    // value x scale.
    virtual float ToInternalValue(float value) const;
    // The value equals the default; false for NaN.
    virtual bool IsDefault() const;
    float GetInternalValue() const;
    // The element's number times 1 / scale (a non-finite number is ignored), then clamped and the internal
    // value recomputed whether or not one was read. Assigns without changed(); true when a number was read.
    bool ReadXml(const QDomNode& parent, const char* name);
    // value x scale, 'g' format with 6 significant digits.
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const;

private:
    float Clamp(float value) const;

    float m_fMin;
    float m_fMax;
    int m_iPrecision;
    float m_fScale;
    SValue m_value;
    float m_fDefault;
};
