#include "QtPrinters.h"
#include "ScreenshotCheck.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include <QImage>
#include <QRect>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class MainWindowProgramTest : public WindowProgramTest
{
protected:
    // Starts the editor and gives the geometry of its window, once shown.
    QRect StartEditor(QString& windowId)
    {
        StartMivo();
        windowId = FindProgramWindow("^Mivo$");
        return windowId.isEmpty() ? QRect() : WindowGeometry(Server(), windowId);
    }
};

} // namespace

TEST_F(MainWindowProgramTest, AFrameOffEveryScreenOpensCentredOnThePrimaryScreen)
{
    QSettings settings(m_harness.Root() + "/config/VeySoftware/Mivo.conf", QSettings::IniFormat);
    settings.setValue("WindowFrame", QRect(5000, 5000, 1240, 700));
    settings.sync();

    QString windowId;
    EXPECT_EQ(StartEditor(windowId), QRect(180, 100, 1240, 700)) << ProgramErrors();
}
