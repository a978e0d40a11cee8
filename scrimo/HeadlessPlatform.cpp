/*
 * Judges by the name of the Qt platform plugin, which is asked for only once a QGuiApplication
 * exists.
 */
#include "HeadlessPlatform.h"

#include <QGuiApplication>

bool IsHeadlessPlatform()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
