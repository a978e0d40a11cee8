/*
 * Checks where FolderHistory finds the last path for a key and what it leaves behind in the
 * settings. A lookup tries the paths set in this run, then the settings, and then the path set
 * last under any key. New paths are held in memory and written when the history is destroyed, so
 * the tests use a scope to trigger the saving. The last test follows a path from a QML file dialog
 * through the application's settings into a new history.
 */
#include "FolderHistory.h"
#include "GuiApplication.h"
#include "QmlFileDialogs.h"

#include "ModalAnswer.h"
#include "QtPrinters.h"
#include "ShellTestDoubles.h"

#include "StandardLocations.h"

#include <QLineEdit>

#include <gtest/gtest.h>

TEST(FolderHistory, SettingsNameIsTheKeysHashCutToFiveDigits)
{
    // The exact numbers matter: a path saved by one run is found by the next only while the same
    // key gives the same name.
    EXPECT_EQ(FolderHistory::SettingsName("abc"), "path/96354");
    EXPECT_EQ(FolderHistory::SettingsName(""), "path/0");
    EXPECT_EQ(FolderHistory::SettingsName("All Supported Formats (*.mivoScene *.obj *.ply);;Mivo Scene Files "
                                          "(*.mivoScene);;Models (*.obj *.ply)"),
              "path/27069");
}

TEST(FolderHistory, GetPathFallsBackFromThisRunToTheSettingsToTheLatestKey)
{
    MapSettings settings;
    settings.values[FolderHistory::SettingsName("stored")] = "/earlier/run.obj";
    FolderHistory history(&settings);

    EXPECT_EQ(history.GetPath("stored"), "/earlier/run.obj");
    // Reading "stored" just before does not make it the latest key. Only SetPath does that, so
    // there is nothing to fall back to yet.
    EXPECT_EQ(history.GetPath("other"), "");
    // Without any path the folder is the desktop.
    EXPECT_EQ(history.GetFolder("other"), StandartDesktopLocation());

    history.SetPath("latest", "/models/a.obj");
    EXPECT_EQ(history.GetPath("other"), "/models/a.obj");
    EXPECT_EQ(history.GetFolder("other"), "/models");
    // The key's own stored path goes before the latest path of another key.
    EXPECT_EQ(history.GetPath("stored"), "/earlier/run.obj");

    history.SetPath("stored", "/now/b.ply");
    EXPECT_EQ(history.GetPath("stored"), "/now/b.ply");
    EXPECT_EQ(history.GetPath("other"), "/now/b.ply");
}

TEST(FolderHistory, OnlyThisRunsKeysAreSavedAndNetworkPathsAsEmptyText)
{
    MapSettings settings;
    settings.values[FolderHistory::SettingsName("stored")] = "/earlier/run.obj";
    {
        FolderHistory history(&settings);
        EXPECT_EQ(history.GetPath("stored"), "/earlier/run.obj");
        history.SetPath("local", "/models/a.obj");
        history.SetPath("share", "//server/share/b.obj");
        // An empty key or an empty path is ignored, so neither of these two calls adds an entry to
        // the settings below.
        history.SetPath("", "/ignored.obj");
        history.SetPath("ignored", "");
        EXPECT_EQ(history.GetPath("share"), "//server/share/b.obj");
        // The one value is the one put in above, as nothing is written until the history is
        // destroyed at the end of this scope.
        EXPECT_EQ(settings.values.size(), 1);
    }
    // The network path was available in full during the run, but its saved text is empty. "stored"
    // was read and not set, so its value stays as it was.
    EXPECT_EQ(settings.values, QVariantMap({{FolderHistory::SettingsName("stored"), "/earlier/run.obj"},
                                            {FolderHistory::SettingsName("local"), "/models/a.obj"},
                                            {FolderHistory::SettingsName("share"), ""}}));
}

TEST(FolderHistory, AFileChosenInAQmlOpenDialogIsWhatTheNextRunsHistoryReads)
{
    // The QML dialog and the history have to meet in the same settings, which belong to the
    // application object of the test program.
    auto* application = qobject_cast<GuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    QTemporaryDir folder;
    const QString chosen = folder.filePath("a.png");
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const ModalAnswer answer([&chosen](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        if (!name) {
            modal->close();
            return;
        }
        name->setText(chosen);
        QMetaObject::invokeMethod(modal, "accept");
    });

    // The filter is given as a list of label and suffix, from which the key "Images (*.png)" below
    // is made.
    EXPECT_EQ(QmlFileDialogs::openFileDialog("Open", "", {QVariant(QVariantList{"Images", "png"})}, nullptr), chosen);

    // A new run reads the settings afresh.
    application->Init(LoggingModeNowhere);
    const FolderHistory history(application->GetSettings());
    // No path was set in this history, so the result can come only from the settings.
    EXPECT_EQ(history.GetPath("Images (*.png)"), chosen);
}
