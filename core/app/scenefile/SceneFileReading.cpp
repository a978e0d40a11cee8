#include "app/scenefile/SceneFileReading.h"

#include "Loggers.h"

bool TakeReadId(sSceneReading& reading, const QString& readId, const QString& freshId)
{
    if (!reading.fullLoad || readId.isEmpty())
        return false;
    if (reading.idsInUse.contains(readId)) {
        LogWarning() << QStringLiteral("Element id '%1' appears twice in the file; the element keeps the id '%2'")
                            .arg(readId, freshId);
        return false;
    }
    reading.idsInUse.insert(readId);
    return true;
}
