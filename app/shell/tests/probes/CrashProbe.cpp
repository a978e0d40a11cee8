#include "CrashHandler.h"
#include "GuiApplication.h"
#include "PoolTasks.h"
#include "RunMivo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Never reached: the compiler cannot prove the recursion endless, so it neither warns nor turns it into a loop.
volatile int g_lastDepth = -1;

// Each frame keeps a kilobyte of its own alive until the thread's stack runs out.
int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth == g_lastDepth)
        return 0;
    return Recurse(depth + 1) + frame[0];
}

} // namespace

// Crashes in the way its argument names (null-write, abort, exception, divide, pool-overflow: a stack overflow on a
// thread of the global pool) after the program's preparations: the application object, the log file and the crash
// handler. The copy the handler restarts with "--crashdump=<path>"
// runs the program's start-up, which shows the report. Standard output gets "second install: <result> <folder>".
int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--crashdump=", 12) == 0)
        return RunMivo(argc, argv, [] { return QString(); });
    if (argc != 2)
        return 2;

    // Headless, as the harness starts it; the choice stays out of the environment the restarted copy inherits.
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    char* arguments[] = {argv[0], platformOption, offscreen, nullptr};
    int argumentCount = 3;
    GuiApplication application(argumentCount, arguments);
    application.Init(LoggingModeFile);
    if (!InstallCrashHandler(QStringLiteral("mivo")))
        return 3;
    const bool second = InstallCrashHandler(QStringLiteral("/nonexistent/elsewhere"));
    std::printf("second install: %s %s\n", second ? "true" : "false", qUtf8Printable(CrashDumpFolder()));
    std::fflush(stdout);

    const char* kind = argv[1];
    if (std::strcmp(kind, "null-write") == 0) {
        // Through a volatile pointer, so the compiler cannot see the null and put a trap in the write's place.
        volatile int* volatile pointer = nullptr;
        *pointer = 1;
    } else if (std::strcmp(kind, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(kind, "exception") == 0) {
        throw std::runtime_error("the probe's uncaught exception");
    } else if (std::strcmp(kind, "divide") == 0) {
        volatile int dividend = 1;
        volatile int divisor = 0;
        std::printf("%d\n", dividend / divisor);
    } else if (std::strcmp(kind, "pool-overflow") == 0) {
        StartPoolTask([] { std::printf("%d\n", Recurse(0)); });
        WaitForPoolTasks();
    }
    return 4;
}
