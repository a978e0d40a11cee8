#include "QtPrinters.h"
#include "ScreenshotCheck.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include <QImage>
#include <QRect>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

const QRgb LabelColor = qRgb(0x66, 0x6A, 0x75);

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

// The box around the pixels of the label's colour; empty when there are none.
QRect LabelBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == LabelColor)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

TEST_F(MainWindowProgramTest, FirstStartShowsTheWaitingLabelOnTheDefaultFrame)
{
    QString windowId;
    EXPECT_EQ(StartEditor(windowId), QRect(50, 50, 1240, 700)) << ProgramErrors();
    ASSERT_FALSE(windowId.isEmpty());

    // The first picture may come before the first paint: the steady one comes after it.
    const QString picture = QStringLiteral(MIVO_TEST_OUTPUT_DIR "/main-window.png");
    QString error;
    const QImage image = CaptureSteadyWindow(Server(), windowId, picture, error).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    const QRect label = LabelBox(image);
    ASSERT_FALSE(label.isEmpty()) << "no text in #666A75 in " << picture.toStdString();
    EXPECT_EQ(image.size(), QSize(1240, 700));
    EXPECT_LE(qAbs(label.center().x() - image.rect().center().x()), 2) << label.center().x();
    EXPECT_LE(qAbs(label.center().y() - image.rect().center().y()), 2) << label.center().y();
    EXPECT_GT(label.width(), label.height());
    // Around the text lies the window's background, one colour.
    const QRgb background = image.pixel(0, 0);
    EXPECT_NE(background, LabelColor);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), background);
    EXPECT_EQ(image.pixel(label.left() - 10, label.center().y()), background);
}

TEST_F(MainWindowProgramTest, AFrameOffEveryScreenOpensCentredOnThePrimaryScreen)
{
    QSettings settings(m_harness.Root() + "/config/VeySoftware/Mivo.conf", QSettings::IniFormat);
    settings.setValue("WindowFrame", QRect(5000, 5000, 1240, 700));
    settings.sync();

    QString windowId;
    EXPECT_EQ(StartEditor(windowId), QRect(180, 100, 1240, 700)) << ProgramErrors();
}
