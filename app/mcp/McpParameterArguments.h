#pragma once

#include <QJsonObject>
#include <QString>

class IBooleanParameter;
class IColorParameter;
class IEnumParameter;
class IIndexOfRefraction;
class IScalarParameter;
class IStringParameter;
class ITexture;
class IVec2Parameter;
class IVec3Parameter;
class McpEditStep;
class McpEditorAccess;

// The editing tools' argument helpers. Each does nothing when the object lacks the key or the target is null;
// otherwise it tells the step it is applying (raising the change flag) and sets the value through the parameter's
// SetValue, an undo command like a panel's edit. A value the parameter refuses or clamps is not reported.

// Anything that is not a JSON boolean reads false.
void ApplyBooleanArgument(IBooleanParameter* parameter, const QJsonObject& arguments, const QString& key,
                          McpEditStep& step);
// A non-number reads 0; the number is narrowed to single precision.
void ApplyScalarArgument(IScalarParameter* parameter, const QJsonObject& arguments, const QString& key,
                         McpEditStep& step);
// A non-string reads as empty text.
void ApplyStringArgument(IStringParameter* parameter, const QJsonObject& arguments, const QString& key,
                         McpEditStep& step);
// Applied only when ReadColorArgument accepts the value; otherwise the key is ignored.
void ApplyColorArgument(IColorParameter* parameter, const QJsonObject& arguments, const QString& key,
                        McpEditStep& step);
// Applied only for an array of at least 2 (3) elements, read as numbers; further elements are ignored.
void ApplyVec2Argument(IVec2Parameter* parameter, const QJsonObject& arguments, const QString& key, McpEditStep& step);
void ApplyVec3Argument(IVec3Parameter* parameter, const QJsonObject& arguments, const QString& key, McpEditStep& step);

// "repeat", "clamp" or "mirror" in any case sets the wrap option 0, 1 or 2; the flag rises for any present key,
// also when the word is none of the three and nothing is set.
void ApplyWrapMode(const QJsonObject& arguments, const QString& key, IEnumParameter* wrap, McpEditStep& step);

// The object under "ior": "type" ("scalar", "complex", "measured" in any case; other texts change nothing), then
// "n" and "k" as scalars.
void ApplyIndexOfRefractionArguments(IIndexOfRefraction* indexOfRefraction, const QJsonObject& arguments,
                                     McpEditStep& step);

// The texture settings of the object under the key, in the order enabled, filename, normal_map, invert, uv_set,
// repeat, offset, rotation, crop, wrap_x, wrap_y, brightness, contrast, gamma, channel, filtering. "uv_set" applies
// only a whole number from 0 to 3; "crop" only an array of at least 4 elements (left, top, right, bottom);
// "channel" ("r", "g", "b", "a") and "filtering" ("nearest", "linear") raise the flag for any present key. A
// non-empty "filename" passes the path policy first (CheckReadablePath, whose FileException passes through) and is
// set as checked.
void ApplyTextureArguments(ITexture* texture, const QJsonObject& arguments, const QString& key, McpEditStep& step,
                           McpEditorAccess* editor);
