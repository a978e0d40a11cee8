/*
 * Asks QStandardPaths afresh on each call, so the data folder follows the application and
 * organization names currently set.
 */
#include "StandardLocations.h"

#include <QStandardPaths>

QString StandartDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString StandartDesktopLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString StandartTempLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}
