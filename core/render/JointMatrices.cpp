/*
 * Sends a skeleton's skinning matrices to the current program, cut to the length of the shader's
 * array, and logs when joints are left out.
 */
#include "render/JointMatrices.h"

#include "ISkeleton.h"
#include "Loggers.h"

#include <QOpenGLExtraFunctions>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <vector>

void UploadJointMatrices(QOpenGLExtraFunctions* functions, GLint location, ISkeleton* skeleton,
                         const std::weak_ptr<JointMatrixWarnings>& warnings)
{
    if (location < 0 || !skeleton)
        return;
    const std::vector<glm::mat4>& matrices = skeleton->GetSkinningMatrices();
    // Taking front() of an empty vector is undefined; the uniform keeps its earlier values.
    if (matrices.empty())
        return;
    // Skeletons come from files: the rest would land past the shader's array.
    if (matrices.size() > size_t(MaxJointMatrices)) {
        const std::shared_ptr<JointMatrixWarnings> warned = warnings.lock();
        // With the shared record gone there is nothing to remember the skeleton in, so the warning
        // is repeated.
        if (!warned || warned->IsFirstWarning(skeleton)) {
            LogWarning() << QStringLiteral("Skeleton with %1 joints: only %2 are used for drawing")
                                .arg(matrices.size())
                                .arg(MaxJointMatrices);
        }
    }
    // A skeleton of 200 joints uploads matrices 0 to 127.
    const GLsizei count = GLsizei(std::min(matrices.size(), size_t(MaxJointMatrices)));
    functions->glUniformMatrix4fv(location, count, GL_FALSE, glm::value_ptr(matrices.front()));
}
