/*
 * Loads real plug-in files lying beside the test program and checks which ones the manager keeps,
 * what it logs for the others and in which order it activates them. Signals go into a list of
 * events and log entries into a RecordingLog, and the two are compared with each other, so no case
 * depends on the order in which the folder is read. The plug-ins report their activation through
 * the log of a small context, which links loading to activation.
 */
#include "app/PluginManager.h"

#include "IApplicationContext.h"
#include "ILog.h"
#include "IPlugin.h"
#include "QtPrinters.h"
#include "RecordingLog.h"

#include <QCoreApplication>
#include <QLibrary>

#include <gtest/gtest.h>

namespace {

// The plug-ins only ask the context for its log.
class LogOnlyContext : public IApplicationContext
{
public:
    // The log is borrowed, so it has to outlive the context.
    explicit LogOnlyContext(ILog* log) : m_pLog(log) {}

    IImageManager* GetImageManager() override { return nullptr; }
    IModelLoadersRegistry* GetModelLoadersRegistry() override { return nullptr; }
    IModelSaversRegistry* GetModelSaversRegistry() override { return nullptr; }
    ILog* GetLog() override { return m_pLog; }
    ISettings* GetSettings() override { return nullptr; }
    QDir GetResourcesFolder() const override { return QDir(); }
    QString GetShortResourcePath(const QString& path) const override { return path; }
    QString GetFullResourcePath(const QString& path) const override { return path; }
    bool IsInternalResource(const QString&) const override { return false; }
    QString GetCorrectResourcePath(const QString& path, const QString&) const override { return path; }
    ICoreInstance* CreateCoreInstance() override { return nullptr; }
    QByteArray GetCoreJS() const override { return QByteArray(); }
    sMaterialInformation LoadMaterialInformation(const QByteArray&) const override { return {}; }

private:
    ILog* m_pLog;
};

// Builds the path from the program's folder, not the working directory, so the tests can be
// started from anywhere.
QString HostFile(const QString& name)
{
    return QCoreApplication::applicationDirPath() + "/" + name;
}

// The lines logged for one file, from its "Loading" line up to the next file's.
QStringList LinesOf(const QStringList& lines, const QString& fileName)
{
    QStringList result;
    // An unknown file gives -1, the loop below never starts and the result is an empty list, which
    // fails a comparison instead of reading out of range.
    const int start = lines.indexOf("INFO Loading '" + fileName + "'");
    for (int index = start; start >= 0 && index < lines.size(); ++index) {
        // The test for index > start keeps the file's own "Loading" line from ending the block at
        // once.
        if (index > start && (lines[index].startsWith("INFO Loading") || lines[index] == "INFO Plugins loaded"))
            break;
        result.append(lines[index]);
    }
    return result;
}

} // namespace

TEST(PluginManager, VersionComesFromThePluginMetadata)
{
    struct Row
    {
        // The name is also the trace text, so a failed number shows which file it belongs to.
        const char* file;
        sPluginVersion expected;
    };
    // clang-format off
    const Row rows[] = {
        {"Ok.plugin", {3, 0, 0}},
        {"Extra.PLUGIN", {3, 0, 0}}, // 3.0.0.7: only three numbers count
        {"Old.plugin", {3, 1, 0}},
        {"Junk.plugin", {0, 0, 0}},
        {"missing.plugin", {0, 0, 0}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const sPluginVersion version = ReadPluginVersion(HostFile(row.file));
        EXPECT_EQ(version.major, row.expected.major);
        EXPECT_EQ(version.minor, row.expected.minor);
        EXPECT_EQ(version.build, row.expected.build);
    }
}

TEST(PluginManager, LoadsGoodPluginsSkipsTheRestAndActivatesInLoadOrder)
{
    RecordingLog log;
    LogOnlyContext context(&log);
    QStringList events;
    {
        // The manager lives in a block of its own, so it is gone before the results are checked;
        // the log, the context and the events are declared outside because they must outlive it.
        PluginManager manager;
        // The connections are made before LoadPlugins, since a signal emitted earlier would be
        // lost. The lambdas have no receiver object and so run directly during the emit, which
        // keeps the events in order.
        QObject::connect(&manager, &PluginManager::started,
                         [&](size_t count) { events.append(QString("started %1").arg(count)); });
        QObject::connect(&manager, &PluginManager::loadPlugin, [&](int index, const QString& name) {
            events.append(QString("load %1 %2").arg(index).arg(name));
        });
        QObject::connect(&manager, &PluginManager::finished, [&] { events.append("finished"); });
        QObject::connect(&manager, &PluginManager::startPlugin, [&] { events.append("startPlugin"); });

        manager.LoadPlugins(log);
        ASSERT_EQ(manager.GetPluginsCount(), 2u);
        // Valid indexes are 0 and 1; an index equal to the count gives null.
        EXPECT_EQ(manager.GetPlugin(2), nullptr);
        manager.ActivateInContext(&context);
    }

    // Six names end in ".plugin" in some case; notes.plugin.txt does not.
    ASSERT_EQ(events.size(), 9);
    EXPECT_EQ(events.first(), "started 6");
    EXPECT_EQ(events[7], "finished");
    EXPECT_EQ(events[8], "startPlugin");
    QStringList loadedInOrder;
    for (int index = 1; index <= 6; ++index) {
        // "load 3 Ok.plugin" splits into "load", "3" and "Ok.plugin"; this works as long as no
        // plug-in file has a space in its name.
        const QStringList parts = events[index].split(' ');
        EXPECT_EQ(parts[1], QString::number(index));
        // Only these two are kept. The text built here has to match what TestPlugin writes on
        // activation, with TEST_PLUGIN_NAME equal to the file name.
        if (parts[2] == "Ok.plugin" || parts[2] == "Extra.PLUGIN")
            loadedInOrder.append("INFO activated " + parts[2]);
    }
    EXPECT_FALSE(log.Lines().join('\n').contains("notes.plugin.txt"));

    EXPECT_EQ(log.Lines().first(), "INFO Loading plugins");
    EXPECT_EQ(LinesOf(log.Lines(), "Ok.plugin"), QStringList{"INFO Loading 'Ok.plugin'"});
    EXPECT_EQ(LinesOf(log.Lines(), "Extra.PLUGIN"), QStringList{"INFO Loading 'Extra.PLUGIN'"});
    // Major 3 alone is not enough: a minor number of 1 is already refused.
    EXPECT_EQ(LinesOf(log.Lines(), "Old.plugin"),
              (QStringList{"INFO Loading 'Old.plugin'", "WARNING Plugin has incompatible version 3.1.0, skipped"}));
    EXPECT_EQ(LinesOf(log.Lines(), "Junk.plugin"),
              (QStringList{"INFO Loading 'Junk.plugin'", "WARNING Plugin has incompatible version 0.0.0, skipped"}));
    // Its metadata says 3.0.0, so it passes the version check and is refused only for the type of
    // its root object.
    EXPECT_EQ(LinesOf(log.Lines(), "NotPlugin.plugin"),
              (QStringList{"INFO Loading 'NotPlugin.plugin'", "WARNING 'NotPlugin.plugin' is not a plugin, skipped"}));
    const QStringList broken = LinesOf(log.Lines(), "Broken.plugin");
    ASSERT_EQ(broken.size(), 2);
    // The rest of the message comes from the system's loader, so just the fixed beginning and the
    // name of the missing symbol are compared.
    EXPECT_TRUE(broken[1].startsWith("WARNING 'Broken.plugin' is not a plugin, skipped. ")) << broken[1].toStdString();
    EXPECT_TRUE(broken[1].contains("mivo_test_missing_data_symbol")) << broken[1].toStdString();

    // "Plugins loaded" closes the loading; the activations follow in load order.
    const int loaded = log.Lines().indexOf("INFO Plugins loaded");
    // Without this check a missing line would give -1, and mid(0) below would compare the whole
    // log.
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(log.Lines().mid(loaded + 1), loadedInOrder);

    QLibrary notAPlugin(HostFile("NotPlugin.plugin"));
    // The counter is a static variable inside the library. Reading 1 therefore also relies on the
    // library having stayed loaded since its root was deleted; a fresh load would start again at
    // 0.
    const auto destroyedRoots = reinterpret_cast<int (*)()>(notAPlugin.resolve("TestPluginDestroyedRoots"));
    ASSERT_TRUE(destroyedRoots);
    EXPECT_EQ(destroyedRoots(), 1);
}

TEST(PluginManager, ALibraryLoadedAgainIsListedAndDeletedOnce)
{
    RecordingLog log;
    PluginManager manager;
    manager.LoadPlugins(log);
    ASSERT_EQ(manager.GetPluginsCount(), 2u);
    // Kept to show that the second load leaves the first entry in place, not merely that the count
    // is the same.
    const IPlugin* first = manager.GetPlugin(0);

    // The library hands out the same root again; deleting it twice would crash at the manager's end.
    manager.LoadPlugins(log);
    EXPECT_EQ(manager.GetPluginsCount(), 2u);
    EXPECT_EQ(manager.GetPlugin(0), first);
}
