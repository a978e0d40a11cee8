#pragma once

#include <qopengl.h>

#include <memory>
#include <unordered_set>

class ISkeleton;
class QOpenGLExtraFunctions;

// The most joint matrices a program takes (the shaders' uSM[128]).
constexpr int MaxJointMatrices = 128;

// The skeletons already warned about for having more joints than a program takes. The render context owns one
// for every program of its renderer, so a skeleton is named once however many programs draw it. Keyed by
// address and never dereferenced: a skeleton made later at a freed one's address stays silent, which loses one
// warning line, nothing worse. GL thread only.
class JointMatrixWarnings
{
public:
    // True the first time it sees the skeleton.
    bool IsFirstWarning(const ISkeleton* skeleton) { return m_warned.insert(skeleton).second; }

private:
    std::unordered_set<const ISkeleton*> m_warned;
};

// GL thread, the program current: the skeleton's skinning matrices to the mat4 array at location, at most the
// first MaxJointMatrices. A skeleton with more logs a warning the first time warnings sees it, or at every call
// once warnings is gone. Nothing for location -1 or no skeleton.
void UploadJointMatrices(QOpenGLExtraFunctions* functions, GLint location, ISkeleton* skeleton,
                         const std::weak_ptr<JointMatrixWarnings>& warnings);
