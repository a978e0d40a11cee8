#include "app/scenefile/SceneFileReading.h"

#include "Loggers.h"

bool TakeReadId(sSceneReading& reading, const QString& readId, const QString& freshId)
{
    if (reading.fullLoad && !readId.isEmpty()) {
        if (!reading.idsInUse.contains(readId)) {
            reading.idsInUse.insert(readId);
            return true;
        }
        LogWarning()
            << QStringLiteral("Element id '%1' is taken already; the element keeps the id '%2'").arg(readId, freshId);
    }
    // A later element of the file may name the fresh id: it must not take it a second time.
    reading.idsInUse.insert(freshId);
    return false;
}
