#include "ToolTestScene.h"

#include <QCoreApplication>

namespace {

class ToolsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ToolsApplication(); }
};

// Registered before main runs the tests, whatever the order of the test files.
::testing::Environment* const Environment = ::testing::AddGlobalTestEnvironment(new ToolsEnvironment);

} // namespace

Application* ToolsApplication()
{
    static Application* const application = [] {
        auto* running = qobject_cast<Application*>(QCoreApplication::instance());
        running->Init(LoggingModeNowhere);
        running->StartPlugins();
        return running;
    }();
    return application;
}
