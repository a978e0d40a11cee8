/*
 * Builds the skeleton part of the web description as nested QVariant maps and lists. The joint
 * order of the skeleton is the shared index: parents refer to it, and ExportWebSkeleton hands the
 * same skeleton to ExportWebJointTracks so that channel names resolve to it. The helpers only
 * flatten matrices, times and keys, and nothing is kept between calls.
 */
#include "export/web/WebSkeleton.h"

#include "export/web/WebGeometryBlocks.h"
#include "scene/animation/SkeletalAnimation.h"
#include "scene/animation/Skeleton.h"

#include <QVariantList>

#include <glm/gtc/quaternion.hpp>

namespace {

QVariantList Matrices(const std::vector<glm::mat4>& matrices)
{
    QVariantList list;
    list.reserve(static_cast<int>(matrices.size()));
    for (const glm::mat4& matrix : matrices)
        list.append(QVariant(WebMatrixValues(matrix)));
    return list;
}

QVariantList Times(const std::vector<float>& times)
{
    QVariantList list;
    list.reserve(static_cast<int>(times.size()));
    for (float time : times)
        list.append(static_cast<double>(time));
    return list;
}

void AppendComponents(QVariantList& list, const glm::vec3& value)
{
    for (int i = 0; i < 3; ++i)
        list.append(static_cast<double>(value[i]));
}

// Components are named instead of indexed, because the index order of a glm quaternion depends on
// how glm is configured.
void AppendComponents(QVariantList& list, const glm::quat& value)
{
    for (float component : {value.x, value.y, value.z, value.w})
        list.append(static_cast<double>(component));
}

// Per key one flat list of every channel's components.
template <typename T>
QVariantList KeyValues(const std::vector<std::vector<T>>& keys)
{
    QVariantList list;
    list.reserve(static_cast<int>(keys.size()));
    for (const std::vector<T>& channels : keys) {
        QVariantList values;
        for (const T& value : channels)
            AppendComponents(values, value);
        // The QVariant wrapper keeps a key's values as one nested element; appending the bare list
        // would splice its numbers into the outer one. Three translation keys of two channels give
        // 3 lists of 6 numbers.
        list.append(QVariant(values));
    }
    return list;
}

} // namespace

QVariantMap ExportWebSkeleton(Skeleton& skeleton)
{
    const std::vector<std::string>& names = skeleton.GetJointNames();
    QVariantList joints;
    QVariantList parents;
    // Names and parents grow in step, so a joint's position is the same in both lists.
    for (size_t joint = 0; joint < names.size(); ++joint) {
        joints.append(QString::fromStdString(names[joint]));
        parents.append(skeleton.GetParentJoint(joint));
    }
    QVariantList animations;
    for (size_t i = 0; i < skeleton.GetAnimationCount(); ++i)
        animations.append(ExportWebJointTracks(*skeleton.GetAnimation(i), skeleton));

    return {{QStringLiteral("id"), skeleton.GetName()},
            {QStringLiteral("joints"), joints},
            {QStringLiteral("pi"), parents},
            {QStringLiteral("rt"), Matrices(skeleton.GetRestLocalMatrices())},
            {QStringLiteral("bt"), Matrices(skeleton.GetBindMatrices())},
            {QStringLiteral("anims"), animations}};
}

QVariantMap ExportWebJointTracks(SkeletalAnimation& animation, Skeleton& skeleton)
{
    QVariantList channelJoints;
    // A name that is not found still takes its place, otherwise every later channel would be
    // paired with the wrong components in the value lists.
    for (const std::string& name : animation.GetJointNames())
        channelJoints.append(skeleton.FindJoint(name.c_str()));

    // Each kind of track has its own key times, so the three may differ in length; a value list
    // pairs by index only with the times of its own kind.
    return {{QStringLiteral("ji"), channelJoints},
            {QStringLiteral("tts"), Times(animation.GetTranslationKeys().times)},
            {QStringLiteral("tv"), KeyValues(animation.GetTranslationKeys().values)},
            {QStringLiteral("rts"), Times(animation.GetRotationKeys().times)},
            {QStringLiteral("rv"), KeyValues(animation.GetRotationKeys().values)},
            {QStringLiteral("sts"), Times(animation.GetScaleKeys().times)},
            {QStringLiteral("sv"), KeyValues(animation.GetScaleKeys().values)}};
}
