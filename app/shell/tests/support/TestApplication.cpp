#include "TestApplication.h"

#include "ICoreInstance.h"

TestApplication::TestApplication(int& argc, char** argv) : GuiApplication(argc, argv) {}

TestApplication::~TestApplication() = default;

TestApplication* TestApplication::Instance()
{
    return qobject_cast<TestApplication*>(QCoreApplication::instance());
}

void TestApplication::SetDocumentStart(DocumentStart start)
{
    m_documentStart = std::move(start);
}

ICoreInstance* TestApplication::CreateCoreInstance()
{
    ICoreInstance* document = GuiApplication::CreateCoreInstance();
    if (document && m_documentStart)
        m_documentStart(*document);
    return document;
}
