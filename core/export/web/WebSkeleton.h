#pragma once

#include <QVariantMap>

class SkeletalAnimation;
class Skeleton;

// The skeleton object of a skinned node: "id" (the name geometries name in "skelId"), "joints" (names in joint
// order), "pi" (each joint's parent, -1 for a root), "rt" (local rest matrices), "bt" (bind world matrices), each
// matrix as 16 numbers in stored order, and "anims" with one object per skeletal animation in order.
QVariantMap ExportWebSkeleton(Skeleton& skeleton);

// One skeletal animation of the skeleton: "ji" the skeleton joint each channel drives (-1 for a channel naming no
// joint of it, which the player skips); "tts", "rts", "sts" the key times of translations, rotations and scales;
// "tv", "sv" per key 3 numbers a channel, "rv" per key a quaternion (x, y, z, w) a channel.
QVariantMap ExportWebJointTracks(SkeletalAnimation& animation, Skeleton& skeleton);
