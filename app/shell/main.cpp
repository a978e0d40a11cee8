#include "RunMivo.h"

#include "app/Application.h"

int main(int argc, char** argv)
{
    return RunMivo(argc, argv, &Application::CheckHardware);
}
