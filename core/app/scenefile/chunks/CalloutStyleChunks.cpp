/*
 * Saves the scene's callout styles as a list chunk with one entry per style, and rebuilds them on
 * load. Each entry holds flags, name and id as its own fields, then value subchunks driven by the
 * StyleValues table, which the writer walks in order and the reader searches by chunk id. A loaded
 * style is created first, filled value by value, and handed to the manager only when complete.
 * Listeners hear of the new list once, after the last entry.
 */
#include "app/scenefile/chunks/CalloutStyleChunks.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "scene/Scene.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"

#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "Loggers.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// How a value chunk of a style holds its parameter.
enum eStyleValueKind
{
    // The kind fixes both the field's form in the file and the way the style is accessed;
    // WriteStyleValue and ReadStyleValue must treat each kind alike.
    StyleColorValue,
    StyleAlignmentValue,
    StyleFontValue,
    StyleScalarValue,
    StyleVec2Value,
    // Red, green and blue of the colour with the opacity in the alpha place.
    StyleBackgroundValue,
};

// A row sets at most one of the three member pointers, the one its kind calls. Alignment, font and
// background rows leave all three null, because the switches reach those parameters by name.
struct sStyleValue
{
    quint32 chunkId;
    eStyleValueKind kind;
    IColorParameter* (CalloutStyleImpl::*color)();
    IScalarParameter* (CalloutStyleImpl::*scalar)();
    IVec2Parameter* (CalloutStyleImpl::*vec2)();
};

// The value chunks of a style, in the order they are written.
// clang-format off
const sStyleValue StyleValues[] = {
    {SceneChunk::CalloutStyleTextColor, StyleColorValue, &CalloutStyleImpl::GetTextColorParameter, nullptr, nullptr},
    {SceneChunk::CalloutStyleTextAlignment, StyleAlignmentValue, nullptr, nullptr, nullptr},
    {SceneChunk::CalloutStyleFont, StyleFontValue, nullptr, nullptr, nullptr},
    {SceneChunk::CalloutStyleFontSize, StyleScalarValue, nullptr, &CalloutStyleImpl::GetFontSizeParameter, nullptr},
    {SceneChunk::CalloutStylePadding, StyleVec2Value, nullptr, nullptr, &CalloutStyleImpl::GetPaddingParameter},
    {SceneChunk::CalloutStyleShadowColor, StyleColorValue, &CalloutStyleImpl::GetShadowColorParameter, nullptr, nullptr},
    {SceneChunk::CalloutStyleShadowOffset, StyleVec2Value, nullptr, nullptr, &CalloutStyleImpl::GetShadowOffsetParameter},
    {SceneChunk::CalloutStyleShadowBlurRadius, StyleScalarValue, nullptr, &CalloutStyleImpl::GetShadowBlurRadiusParameter, nullptr},
    {SceneChunk::CalloutStyleShadowOutlineRadius, StyleScalarValue, nullptr, &CalloutStyleImpl::GetShadowOutlineRadiusParameter, nullptr},
    {SceneChunk::CalloutStyleBackgroundColor, StyleBackgroundValue, nullptr, nullptr, nullptr},
    {SceneChunk::CalloutStyleBorderRadius, StyleScalarValue, nullptr, &CalloutStyleImpl::GetBorderRadiusParameter, nullptr},
    {SceneChunk::CalloutStyleLineWidth, StyleScalarValue, nullptr, &CalloutStyleImpl::GetLineWidthParameter, nullptr},
    {SceneChunk::CalloutStyleLineColor, StyleColorValue, &CalloutStyleImpl::GetLineColorParameter, nullptr, nullptr},
};
// clang-format on

const sStyleValue* FindStyleValue(quint32 chunkId)
{
    // Null for an id outside the table, which makes ReadStyle close the chunk without reading it.
    // Ids must be unique in the table, since the first match wins.
    for (const sStyleValue& value : StyleValues) {
        if (value.chunkId == chunkId)
            return &value;
    }
    return nullptr;
}

void WriteStyleValue(SceneChunkWriter& out, CalloutStyleImpl& style, const sStyleValue& value)
{
    // A colour, scalar or vector row calls its member pointer without a test, so a new row of such
    // a kind must fill the matching column.
    switch (value.kind) {
    case StyleColorValue:
        out.WriteColorChunk(value.chunkId, (style.*value.color)()->GetValue());
        break;
    case StyleAlignmentValue:
        out.WriteUint32Chunk(value.chunkId, quint32(style.GetTextAlignmentParameter()->GetValue()));
        break;
    case StyleFontValue:
        out.WriteStringChunk(value.chunkId, style.GetFontFamily());
        break;
    case StyleScalarValue:
        out.WriteFloatChunk(value.chunkId, (style.*value.scalar)()->GetValue());
        break;
    case StyleVec2Value:
        out.WriteVec2Chunk(value.chunkId, (style.*value.vec2)()->GetValue());
        break;
    case StyleBackgroundValue:
        // The vec3 drops the colour's own alpha and the opacity takes its place: red (1, 0, 0, 1)
        // with opacity 40 is passed on as (1, 0, 0, 40).
        out.WriteColorChunk(value.chunkId, glm::vec4(glm::vec3(style.GetBackgroundColorParameter()->GetValue()),
                                                     style.GetBackgroundOpacityParameter()->GetValue()));
        break;
    }
}

// One value chunk into the style; in the check pass (style null) the field is only read.
void ReadStyleValue(SceneChunkReader& in, CalloutStyleImpl* style, const sStyleValue& value)
{
    switch (value.kind) {
    case StyleColorValue: {
        const glm::vec4 color = in.ReadColor();
        if (style)
            (style->*value.color)()->SetValueNoUndo(color);
        break;
    }
    case StyleAlignmentValue: {
        const quint32 alignment = in.ReadUint32();
        // The cap keeps a large stored number from turning negative in the cast: 2 stays 2, while
        // 0xFFFFFFFF becomes 2147483647.
        if (style)
            style->GetTextAlignmentParameter()->SetValueNoUndo(int(std::min<quint32>(alignment, INT_MAX)));
        break;
    }
    case StyleFontValue: {
        const QString family = in.ReadString();
        if (style)
            style->SetFontFamily(family);
        break;
    }
    case StyleScalarValue: {
        const float number = in.ReadFloat();
        if (style)
            (style->*value.scalar)()->SetValueNoUndo(number);
        break;
    }
    case StyleVec2Value: {
        const glm::vec2 vector = in.ReadVec2();
        if (style)
            (style->*value.vec2)()->SetValueNoUndo(vector);
        break;
    }
    case StyleBackgroundValue: {
        const glm::vec4 color = in.ReadColor();
        if (style) {
            // The colour parameter receives the stored opacity as its alpha too. WriteStyleValue
            // takes only red, green and blue from it, so that alpha does not go back into a file.
            style->GetBackgroundColorParameter()->SetValueNoUndo(color);
            style->GetBackgroundOpacityParameter()->SetValueNoUndo(color.a);
        }
        break;
    }
    }
}

void WriteStyle(SceneChunkWriter& out, CalloutStyleImpl& style)
{
    // Flags, name and id must stay in this order and before EndChunkData, because ReadStyle reads
    // them by position. The values after them are found by id.
    out.BeginChunk(SceneChunk::CalloutStyleEntry);
    out.WriteUint32(style.GetFlags());
    out.WriteString(style.GetNameParameter()->GetValue());
    out.WriteString(style.GetGuid());
    out.EndChunkData();
    for (const sStyleValue& value : StyleValues)
        WriteStyleValue(out, style, value);
    out.EndChunk();
}

// The style of the chunk's own fields, or null in the check pass.
std::unique_ptr<CalloutStyleImpl> MakeStyle(Scene* scene, quint32 flags, const QString& name, const QString& guid)
{
    // ReadStyle passes a null scene in the check pass, so no id is registered and no style is
    // created there.
    if (!scene)
        return nullptr;
    // Registered first, so the fresh id the style draws cannot be the stored one.
    if (!guid.isEmpty())
        scene->RegisterElementId(guid);
    auto style = std::make_unique<CalloutStyleImpl>(scene, name);
    style->SetFlags(flags);
    // An empty id would capture every choice of the Default style; a listed one would hide the listed style.
    if (guid.isEmpty())
        return style;
    // The manager already holds the styles read earlier from the same list, so duplicates within
    // one file are caught too: of two entries with the id "A", the first keeps it and the second
    // stays with its fresh id.
    if (scene->GetCalloutStyleManagerImpl().IndexOfGuid(guid) < 0) {
        style->SetGuid(guid);
    } else {
        LogWarning() << QStringLiteral("Callout style id '%1' is taken already; the style keeps the id '%2'")
                            .arg(guid, style->GetGuid());
    }
    return style;
}

void ReadStyle(sSceneReading& reading)
{
    SceneChunkReader& in = reading.in;
    const quint32 flags = in.ReadUint32();
    const QString name = in.ReadString();
    const QString guid = in.ReadString();
    // The style exists before its values are read, so each value goes straight into it. Until it
    // is inserted this pointer owns it, and an exception from a damaged value chunk frees it
    // without touching the list.
    std::unique_ptr<CalloutStyleImpl> style = MakeStyle(reading.apply ? reading.scene : nullptr, flags, name, guid);
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        if (const sStyleValue* value = FindStyleValue(in.OpenChunk()))
            ReadStyleValue(in, style.get(), *value);
        in.CloseChunk();
    }
    if (!style)
        return;
    // Runs after the loop, when the style has received all its stored values, and before the
    // manager takes it over.
    style->UpdateEnabledParameters();
    CalloutStyleManager& manager = reading.scene->GetCalloutStyleManagerImpl();
    // Inserting at the current count appends, so the styles keep the order of the file behind
    // those already listed.
    manager.InsertStyle(std::move(style), manager.GetStyleCount());
}

} // namespace

void WriteCalloutStyles(sSceneWriting& writing, CalloutStyleManager& styles)
{
    SceneChunkWriter& out = writing.out;
    const size_t count = styles.GetStyleCount();
    out.BeginChunk(SceneChunk::CalloutStyles);
    out.WriteUint32(quint32(count));
    out.EndChunkData();
    for (size_t index = 0; index < count; ++index)
        WriteStyle(out, *styles.GetStyleImpl(int(index)));
    out.EndChunk();
}

void ReadCalloutStyles(sSceneReading& reading)
{
    SceneChunkReader& in = reading.in;
    const quint32 count = in.ReadUint32();
    in.SkipToSubchunks();
    // The end of the chunk stops the loop, not the stored count: a count of 5 with two entries
    // gives two styles.
    while (in.IsInsideChunk()) {
        if (in.OpenChunk() == SceneChunk::CalloutStyleEntry)
            ReadStyle(reading);
        in.CloseChunk();
    }
    if (reading.apply && count != 0)
        reading.scene->GetCalloutStyleManagerImpl().NotifyListChanged(nullptr);
}
