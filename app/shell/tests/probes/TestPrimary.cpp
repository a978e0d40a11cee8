#include "app/SingleApplication.h"

#include <cstdio>

// Stands in for a running editor: a single-instance application with the program's default id that prints
// "listening" once it listens, then every message it receives on a line of its own.
int main(int argc, char** argv)
{
    SingleApplication application(argc, argv);
    if (application.isRunning()) {
        std::puts("another instance runs");
        return 2;
    }
    QObject::connect(&application, &SingleApplication::messageReceived, [](const QString& message) {
        std::printf("%s\n", message.toUtf8().constData());
        std::fflush(stdout);
    });
    std::puts("listening");
    std::fflush(stdout);
    return application.exec();
}
