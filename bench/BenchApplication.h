#pragma once

#include "app/Application.h"

#include <QtGlobal>

// The program's application object, without a log. It is a GUI application: benchmarks run on the offscreen
// platform unless QT_QPA_PLATFORM names another.
class BenchApplication : public Application
{
public:
    BenchApplication(int& argc, char** argv) : Application(OffscreenUnlessSet(argc), argv) { Init(LoggingModeNowhere); }

private:
    // Runs before the base class starts Qt's platform.
    static int& OffscreenUnlessSet(int& argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};
