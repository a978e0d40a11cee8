/*
 * Checks the bridge against a second QSettings opened on the same store: first the defaults with
 * the group emptied, then changed values through a new bridge, and last a date written by one
 * bridge and read by another.
 */
#include "UpdateCheckerBridge.h"

#include <QSettings>

#include <gtest/gtest.h>

// The bridge reads and writes the application's settings store; the test program's home is a temporary folder.
TEST(UpdateCheckerBridgeTest, ReadsTheApplicationSettingsWithTheirDefaults)
{
    QSettings settings("VeySoftware", "Mivo");
    // Removes the whole group, so values left by an earlier run cannot hide the defaults.
    settings.remove("UpdateChecker");
    UpdateCheckerBridge bridge;
    EXPECT_EQ(bridge.GetName(), "Mivo");
    // The version comes from QCoreApplication, so the test program itself has to set "3.0.0".
    EXPECT_EQ(bridge.GetVersion(), "3.0.0");
    EXPECT_FALSE(bridge.IsBeta());
    EXPECT_FALSE(bridge.IsDisabled());
    EXPECT_TRUE(bridge.IsCheckForUpdates());
    EXPECT_FALSE(bridge.IsIncludingBetas());
    EXPECT_TRUE(bridge.GetLastUpdateChecked().isNull());
    EXPECT_EQ(bridge.GetExtras(), "");
    EXPECT_EQ(bridge.GetServer(), QUrl("https://www.mivo.example"));

    settings.setValue("UpdateChecker/Disabled", true);
    settings.setValue("UpdateChecker/CheckForUpdates", false);
    settings.setValue("UpdateChecker/IncludingBetas", true);
    settings.setValue("UpdateChecker/Server", "http://127.0.0.1:8080");
    settings.sync();
    UpdateCheckerBridge changed;
    EXPECT_TRUE(changed.IsDisabled());
    EXPECT_FALSE(changed.IsCheckForUpdates());
    EXPECT_TRUE(changed.IsIncludingBetas());
    EXPECT_EQ(changed.GetServer(), QUrl("http://127.0.0.1:8080"));

    changed.SetLastUpdateChecked(QDate(2026, 3, 4));
    changed.SetLastUpdateChecked(QDate(2026, 3, 4));
    // A fresh bridge reads the date, which shows that it went to the store and not just into the
    // object that set it.
    EXPECT_EQ(UpdateCheckerBridge().GetLastUpdateChecked(), QDate(2026, 3, 4));
    settings.remove("UpdateChecker");
}
