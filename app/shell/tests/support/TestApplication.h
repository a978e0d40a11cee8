#pragma once

#include "GuiApplication.h"

#include <functional>

class ICoreInstance;

// The test programs' application object: the program's own, whose new documents a suite may first give a start of
// its own (a lighter scene, say) before anything sees them. No meta-object of its own: to Qt it is the program's
// application, class name included.
class TestApplication : public GuiApplication
{
public:
    using DocumentStart = std::function<void(ICoreInstance&)>;

    TestApplication(int& argc, char** argv);
    ~TestApplication() override;

    // The running test program's application; null when it is another.
    static TestApplication* Instance();

    // Every document made from now on, by the tests or by the editor's code, goes through the start first; an empty
    // one leaves them as the program makes them.
    void SetDocumentStart(DocumentStart start);

    ICoreInstance* CreateCoreInstance() override;

private:
    DocumentStart m_documentStart;
};
