#include <QApplication>

#include <gtest/gtest.h>

// Dialogs, boxes and menus are widgets: they need the widget application object.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
