/*
 * Checks the change signal, the listing of child groups, defaults and persistence of the settings.
 * Values outlive the object that wrote them, so the tests keep to different keys.
 */
#include "app/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

// The test main points HOME and XDG_CONFIG_HOME at a temporary folder, so these tests write no real settings.

TEST(Settings, SettingTheHeldValueAgainStillEmitsOnce)
{
    Settings settings;
    settings.SetValue("signals/count", 5);
    // Created after the first write, so it records only the second one, which changes nothing.
    QSignalSpy changed(&settings, &ISettings::valueChanged);

    settings.SetValue("signals/count", 5);

    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString().toStdString(), "signals/count");
    EXPECT_EQ(changed[0][1].toInt(), 5);
    EXPECT_EQ(settings.GetValue("signals/count", 0).toInt(), 5);
}

TEST(Settings, GetChildGroupsListsTheGroupsBelowThePathAndReturnsToTheTop)
{
    Settings settings;
    // Below groups/a/b lie the groups c and d. The e under d is too deep to be listed, and b/key
    // is a value, not a group.
    for (const char* key : {"groups/a/b/c/key", "groups/a/b/d/e/key", "groups/a/b/key", "groups/a/x/key"})
        settings.SetValue(key, 1);
    // Readable under this name only from the top level, so it shows whether a listing left the
    // settings inside a group.
    settings.SetValue("topKey", "top");

    struct sCase
    {
        const char* name;
        const char* path;
        QStringList groups;
    };
    const sCase cases[] = {
        {"three parts", "groups/a/b", {"c", "d"}},
        {"two parts", "groups/a", {"b", "x"}},
        {"leaf group", "groups/a/b/c", {}},
        {"missing group", "groups/nothing", {}},
        {"doubled separator", "groups//a", {"b", "x"}},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        QStringList groups = settings.GetChildGroups(row.path);
        // Sorted because the order of the groups is not part of what is tested.
        groups.sort();
        EXPECT_EQ(groups.join(',').toStdString(), row.groups.join(',').toStdString());
        EXPECT_EQ(settings.GetValue("topKey", "not at the top").toString().toStdString(), "top");
    }
    // Only looks for the one name, since other tests may have left their groups in the same file.
    EXPECT_TRUE(settings.GetChildGroups("").contains("groups"));
}

TEST(Settings, UnwrittenKeyGivesTheDefault)
{
    Settings settings;
    EXPECT_EQ(settings.GetValue("never/written", 42).toInt(), 42);
    // An invalid default comes back invalid, so a caller can tell an unwritten key from a stored
    // value.
    EXPECT_FALSE(settings.GetValue("never/written", QVariant()).isValid());
}

TEST(Settings, ValuesOutliveTheObjectInTheUsersConfigFile)
{
    auto settings = std::make_unique<Settings>();
    settings->SetValue("persisted/flag", true);
    settings->SetValue("persisted/name", "Mivo");
    // The file is looked for next, so the values must be on disk once the object is gone.
    settings.reset();

    // Spelled out here so that a change of the location, which would leave users' stored values
    // behind, fails the test.
    const QString file =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/VeySoftware/Mivo.conf";
    EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    Settings again;
    // The defaults differ from the stored values, so a lost value cannot pass.
    EXPECT_TRUE(again.GetValue("persisted/flag", false).toBool());
    EXPECT_EQ(again.GetValue("persisted/name", "").toString().toStdString(), "Mivo");
}
