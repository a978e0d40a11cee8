#include <QGuiApplication>

#include <gtest/gtest.h>

// The controls are drawn: on the display when there is one (Xvfb), else offscreen, where the cases skip.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
