/*
 * Checks the placement, key and network path rules at their limits. The rectangles are laid out
 * from the primary screen's bottom right corner, so the visible area is known whatever the
 * screen's size.
 */
#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

TEST(ScreenPlacementTest, KeepsARectWithMoreThan2500PixelsOnAScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // bottomRight() is the last pixel inside the screen, so one step further is the first point
    // outside.
    const QPoint corner = screen.bottomRight() + QPoint(1, 1);

    // 50 x 50 shown is exactly 2,500: moved to the centre, its size kept.
    const QRect moved = KeepOnScreen(QRect(corner - QPoint(50, 50), QSize(50, 50)));
    EXPECT_EQ(moved.size(), QSize(50, 50));
    EXPECT_EQ(moved.center(), screen.center());
    // Shows 41 x 61 = 2,501 pixels, one more than the limit, and stays.
    const QRect kept(corner - QPoint(41, 61), QSize(100, 100));
    EXPECT_EQ(KeepOnScreen(kept), kept);
}

TEST(ScreenPlacementTest, FolderKeysTakeTheFirstFiveDigitsOfTheHash)
{
    EXPECT_EQ(FolderSettingsKey("abc"), "path/96354");
    // No character is read, so the hash stays 0 and its single digit is the whole key.
    EXPECT_EQ(FolderSettingsKey(""), "path/0");
}

TEST(ScreenPlacementTest, NetworkPathsStartWithTwoSlashesOrTwoBackslashes)
{
    EXPECT_TRUE(IsNetworkPath("//srv/share/a.png"));
    EXPECT_TRUE(IsNetworkPath("\\\\srv\\share\\a.png"));
    EXPECT_FALSE(IsNetworkPath("/srv/share/a.png"));
    EXPECT_FALSE(IsNetworkPath(""));
}
