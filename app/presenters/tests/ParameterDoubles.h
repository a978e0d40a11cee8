/*
 * Stands in for the parameter and texture interfaces so that a test can drive a proxy without a
 * scene. One template supplies the value, the two flags and SetValue for whichever interface it is
 * given, and small subclasses add what that interface asks beyond them. SetValue logs the attempt
 * first and then, when enabled, stores the value and emits changed. The texture hands one list to
 * all its settings, so the list gives the order of edits across them.
 */
#pragma once

// Parameters and a texture that count and record the edits they take, for the proxies' tests. Unlike the scene's
// parameters they keep no undo and take equal values too; a disabled one ignores edits, as a disabled text does.

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec2Parameter.h"

#include <QStringList>

#include <type_traits>
#include <utility>

// The types follow the interface's own GetValue, so that the overrides match its signatures.
// Result is the return type as declared, Value is the same without reference and const so that it
// can be stored, and Argument is a const reference for class types and a plain copy otherwise:
// bool gives SetValue(bool), QString gives SetValue(const QString&).
template <class TInterface>
class FakeParameter : public TInterface
{
public:
    using Result = decltype(std::declval<const TInterface&>().GetValue());
    using Value = std::decay_t<Result>;
    using Argument = std::conditional_t<std::is_class_v<Value>, const Value&, Value>;

    // The list is borrowed and must outlive the double. Without one, edits are still counted but
    // no name is written down.
    explicit FakeParameter(Value start = Value(), QStringList* edits = nullptr, QString name = QString())
        : value(std::move(start)), m_pEdits(edits), m_sName(std::move(name))
    {
    }
    ~FakeParameter() override = default;

    bool IsEnabled() const override { return enabled; }
    bool IsVisible() const override { return visible; }
    Result GetValue() const override { return value; }
    // Counting and logging come before the enabled check, so a test can see that a proxy tried. A
    // disabled double holding 1 that gets SetValue(2) ends with editCount 1, value still 1 and no
    // signal.
    void SetValue(Argument newValue) override
    {
        ++editCount;
        if (m_pEdits)
            m_pEdits->append(m_sName);
        if (!enabled)
            return;
        // Stored before the signal, so a slot that calls GetValue reads the new value.
        value = newValue;
        // The signal belongs to a base that depends on the template argument, so the name is found
        // only through this.
        emit this->changed();
    }

    // Public, so a test can set it up directly without a count, a log entry or a signal.
    Value value;
    bool enabled = true;
    bool visible = true;
    // SetValue calls, the ignored ones too.
    int editCount = 0;

private:
    QStringList* m_pEdits;
    QString m_sName;
};

class FakeBoolean : public FakeParameter<IBooleanParameter>
{
public:
    using FakeParameter::FakeParameter;
    // Writes past the enabled check, the count, the list and the signal. An unchanged editCount
    // beside a new value therefore shows that a proxy took this route and not SetValue.
    void SetValueNoUndo(bool newValue) override { value = newValue; }
};

class FakeString : public FakeParameter<IStringParameter>
{
public:
    using FakeParameter::FakeParameter;
    void SetValueNoUndo(const QString& newValue) override { value = newValue; }
};

class FakeVec2 : public FakeParameter<IVec2Parameter>
{
public:
    using FakeParameter::FakeParameter;
    int GetPrecision() const override { return 2; }
    void SetValueNoUndo(const glm::vec2& newValue) override { value = newValue; }
};

class FakeEnum : public FakeParameter<IEnumParameter>
{
public:
    using FakeParameter::FakeParameter;
    int GetCount() const override { return items.size(); }
    // An index outside the list gives an empty string: with the three default items, both -1 and 3
    // do.
    QString GetItemText(int index) const override { return items.value(index); }
    void SetValueNoUndo(int newValue) override { value = newValue; }

    QStringList items{"A", "B", "C"};
};

class FakeFileName : public FakeParameter<IFileNameParameter>
{
public:
    using FakeParameter::FakeParameter;
    QVector<sFileFilter> GetFileFilters() const override { return filters; }

    QVector<sFileFilter> filters;
};

class FakeScalar : public FakeParameter<IScalarParameter>
{
public:
    using FakeParameter::FakeParameter;
    float GetMin() const override { return min; }
    float GetMax() const override { return max; }
    int GetPrecision() const override { return precision; }
    // Changes the bounds alone: the value is not clamped and no signal goes out. SetValue does not
    // clamp either, so 500 is kept as it is under the default range.
    void SetRange(float newMin, float newMax) override
    {
        min = newMin;
        max = newMax;
    }
    void SetValueNoUndo(float newValue) override { value = newValue; }
    const ITexture* GetTexture() const override { return texture; }
    ITexture* GetTexture() override { return texture; }

    float min = -100.0f;
    float max = 100.0f;
    int precision = 2;
    // Borrowed and null by default, which both getters pass on as it is; the test keeps the
    // texture alive.
    ITexture* texture = nullptr;
};

// A texture whose settings are doubles writing to one list of edits under their proxies' titles, and whose preview
// is the picture the test gives.
class FakeTexture : public ITexture
{
public:
    // The strings are what lands in the list: an edit of wrapX appends "Wrap X". Every setting
    // keeps the same pointer, so the list has to outlive the texture.
    explicit FakeTexture(QStringList* edits = nullptr)
        : enabledSetting(true, edits, "Enabled"), fileName({}, edits, "File"), normalMap(false, edits, "Normal Map"),
          invert(false, edits, "Invert"), mapping(0, edits, "Mapping"), filtering(0, edits, "Filtering"),
          repeat(glm::vec2(1.0f), edits, "Repeat"), offset(glm::vec2(0.0f), edits, "Offset"),
          rotation(0.0f, edits, "Rotation"), cropLeft(0.0f, edits, "Left"), cropTop(0.0f, edits, "Top"),
          cropRight(1.0f, edits, "Right"), cropBottom(1.0f, edits, "Bottom"), wrapX(0, edits, "Wrap X"),
          wrapY(0, edits, "Wrap Y"), brightness(0.0f, edits, "Brightness"), contrast(0.0f, edits, "Contrast"),
          gamma(1.0f, edits, "Gamma"), channel(0, edits, "Channel")
    {
    }
    ~FakeTexture() override = default;

    // This getter and those below return addresses of members, valid as long as the texture and
    // not for the caller to delete.
    IBooleanParameter* GetEnabledParameter() override { return &enabledSetting; }
    IFileNameParameter* GetFileNameParameter() override { return &fileName; }
    IBooleanParameter* GetNormalMapParameter() override { return &normalMap; }
    IBooleanParameter* GetInvertParameter() override { return &invert; }
    IEnumParameter* GetMappingParameter() override { return &mapping; }
    IVec2Parameter* GetRepeatParameter() override { return &repeat; }
    IVec2Parameter* GetOffsetParameter() override { return &offset; }
    IScalarParameter* GetRotationParameter() override { return &rotation; }
    IScalarParameter* GetCropLeftParameter() override { return &cropLeft; }
    IScalarParameter* GetCropTopParameter() override { return &cropTop; }
    IScalarParameter* GetCropRightParameter() override { return &cropRight; }
    IScalarParameter* GetCropBottomParameter() override { return &cropBottom; }
    IEnumParameter* GetWrapXParameter() override { return &wrapX; }
    IEnumParameter* GetWrapYParameter() override { return &wrapY; }
    IScalarParameter* GetBrightnessParameter() override { return &brightness; }
    IScalarParameter* GetContrastParameter() override { return &contrast; }
    IScalarParameter* GetGammaParameter() override { return &gamma; }
    IEnumParameter* GetChannelParameter() override { return &channel; }
    IEnumParameter* GetFilteringParameter() override { return &filtering; }
    // Depends on the preview picture alone; giving fileName a value does not make the texture
    // non-empty.
    bool IsEmpty() override { return preview.isNull(); }
    // Reports success but reads nothing, so the settings keep their values.
    bool LoadFromXml(const QByteArray&, const sModelLoadingContext&) override { return true; }
    QByteArray SaveToXml(const sModelSavingContext&) override { return {}; }
    QImage GetPreview() override
    {
        // Counted so that a test can tell a repeated request from a picture the proxy has kept.
        ++previewCount;
        return preview;
    }
    // Ignores its arguments: no setting changes, and neither the counts nor the list show the
    // call.
    void SetValues(bool, const QString&, const glm::vec4&, int, int, int, const glm::vec2&, const glm::vec2&, float,
                   bool, float, float, float, bool, int, int) override
    {
    }

    FakeBoolean enabledSetting;
    FakeFileName fileName;
    FakeBoolean normalMap;
    FakeBoolean invert;
    FakeEnum mapping;
    FakeEnum filtering;
    FakeVec2 repeat;
    FakeVec2 offset;
    FakeScalar rotation;
    FakeScalar cropLeft;
    FakeScalar cropTop;
    FakeScalar cropRight;
    FakeScalar cropBottom;
    FakeEnum wrapX;
    FakeEnum wrapY;
    FakeScalar brightness;
    FakeScalar contrast;
    FakeScalar gamma;
    FakeEnum channel;
    QImage preview;
    int previewCount = 0;
};
