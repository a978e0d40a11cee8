/*
 * Translates between enumeration values and the words used in the tools' JSON. Track types go both
 * ways through one table, so a name written by TrackTypeName reads back as the same type. Element
 * kinds are only written, chosen by a chain of tests whose order matters.
 */
#include "McpNames.h"

#include <array>

namespace {

struct TrackTypeEntry
{
    eAnimationTrackType type;
    const char* name;
};

// The first row must stay "invalid", since TrackTypeName falls back to it by position. Names must
// be in lower case, or TrackTypeFromName could not match them.
constexpr std::array<TrackTypeEntry, 14> TrackTypes{{
    {AnimationTrackInvalid, "invalid"},
    {AnimationTrackTranslate, "translate"},
    {AnimationTrackScale, "scale"},
    {AnimationTrackRotateX, "rotate_x"},
    {AnimationTrackRotateY, "rotate_y"},
    {AnimationTrackRotateZ, "rotate_z"},
    {AnimationTrackRotateXYZ, "rotate_xyz"},
    {AnimationTrackRotateXZY, "rotate_xzy"},
    {AnimationTrackRotateYXZ, "rotate_yxz"},
    {AnimationTrackRotateYZX, "rotate_yzx"},
    {AnimationTrackRotateZXY, "rotate_zxy"},
    {AnimationTrackRotateZYX, "rotate_zyx"},
    {AnimationTrackOrient, "orient"},
    {AnimationTrackTransform, "transform"},
}};

} // namespace

QString GetNodeTypeName(eSceneElementType type)
{
    if (type == SceneElementGeometry)
        return QStringLiteral("geometry");
    if (type == SceneElementDecalNode)
        return QStringLiteral("decal_node");
    // From here single bits are tested, the plain node bit last, so that a value carrying it along
    // with a more specific bit gets the specific name.
    if (type & SceneElementMeshNode)
        return QStringLiteral("mesh_node");
    if (type & SceneElementCalloutNode)
        return QStringLiteral("callout_node");
    if (type & SceneElementImageNode)
        return QStringLiteral("image_node");
    if (type & SceneElementNoteNode)
        return QStringLiteral("note_node");
    if (type & SceneElementNode)
        return QStringLiteral("node");
    return QStringLiteral("unknown");
}

QString TrackTypeName(int type)
{
    for (const TrackTypeEntry& entry : TrackTypes) {
        if (entry.type == type)
            return QLatin1String(entry.name);
    }
    return QLatin1String(TrackTypes[0].name);
}

eAnimationTrackType TrackTypeFromName(const QString& name)
{
    // Only the input is lowered: "Rotate_XYZ" becomes "rotate_xyz" and finds
    // AnimationTrackRotateXYZ. Spaces are not trimmed.
    const QString lowerName = name.toLower();
    for (const TrackTypeEntry& entry : TrackTypes) {
        if (lowerName == QLatin1String(entry.name))
            return entry.type;
    }
    return AnimationTrackInvalid;
}

int TrackValueCount(int type)
{
    // The enumeration's underlying type is int, so any int converts; the count function answers 0 outside 1 to 13.
    return AnimationTrackComponentCount(static_cast<eAnimationTrackType>(type));
}
