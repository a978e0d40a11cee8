#include "app/SingleApplication.h"

#include <cstdio>

// Stands in for a running editor: a single-instance application with the program's default id that prints
// "listening" once it listens, then every message it receives on a line of its own. With "--busy" it then reads a
// line from its standard input before it takes the next message, as an editor's GUI thread busy opening a file.
int main(int argc, char** argv)
{
    SingleApplication application(argc, argv);
    const bool busy = QCoreApplication::arguments().contains(QStringLiteral("--busy"));
    if (application.isRunning()) {
        std::puts("another instance runs");
        return 2;
    }
    QObject::connect(&application, &SingleApplication::messageReceived, [busy](const QString& message) {
        std::printf("%s\n", message.toUtf8().constData());
        std::fflush(stdout);
        if (!busy)
            return;
        int character = 0;
        while (character != '\n' && character != EOF)
            character = std::getchar();
    });
    std::puts("listening");
    std::fflush(stdout);
    return application.exec();
}
