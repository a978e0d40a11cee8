#include <QApplication>

#include <gtest/gtest.h>

// The controls are drawn: on the display when there is one (Xvfb), else offscreen, where the cases skip. The
// widget application object, as QtTest takes the application for one when the program links Qt Widgets.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    // Drawn on this thread, where the fixtures can pause the leak checks for the GL driver.
    qputenv("QSG_RENDER_LOOP", "basic");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
