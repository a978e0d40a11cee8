/*
 * Turns down a bake above the triangle limit with a logged warning; exactly 4194304 triangles
 * still pass.
 */
#include "tools/BakeOptions.h"

#include "Loggers.h"

#include <QString>

bool ExceedsBakedTriangleLimit(uint64_t triangleCount)
{
    if (triangleCount <= MaxBakedTriangles)
        return false;
    LogWarning() << QStringLiteral("Lightmap: %1 triangles exceed the limit of 4194304").arg(triangleCount);
    return true;
}
