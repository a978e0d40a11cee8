/*
 * Lets a test run a function of its own on each document the application creates, before the
 * creator receives it.
 */
#include "TestApplication.h"

#include "ICoreInstance.h"

TestApplication::TestApplication(int& argc, char** argv) : GuiApplication(argc, argv) {}

TestApplication::~TestApplication() = default;

TestApplication* TestApplication::Instance()
{
    // Not qobject_cast: the class shares the program's meta-object.
    return dynamic_cast<TestApplication*>(QCoreApplication::instance());
}

void TestApplication::SetDocumentStart(DocumentStart start)
{
    // An empty function turns the step off.
    m_documentStart = std::move(start);
}

ICoreInstance* TestApplication::CreateCoreInstance()
{
    ICoreInstance* document = GuiApplication::CreateCoreInstance();
    // A failed creation skips the step and passes on null.
    if (document && m_documentStart)
        m_documentStart(*document);
    return document;
}
