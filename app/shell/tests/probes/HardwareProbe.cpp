#include "RunMivo.h"

// The program's start-up on a machine whose processor the ray tracer refuses.
int main(int argc, char** argv)
{
    return RunMivo(argc, argv, [] { return QStringLiteral("Your CPU is not supported"); });
}
