/*
 * Checks which scene names are offered for the preview and which of them a stored name selects.
 * The listing cases each build a resources folder in a temporary place from a table of paths and
 * compare names and order. The choosing cases work on lists alone and need no files.
 */
#include "host/PreviewScenes.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PreviewScenes, ListsTheSceneNamesOfThePreviewFolder)
{
    const struct
    {
        const char* name;
        QStringList paths; // in the resources folder; a path ending in "/" is a folder
        QStringList listed;
    } cases[] = {
        // Sorted case-sensitively: capitals come before small letters.
        {"upper case first",
         {"Preview/", "Preview/apple.mivoScene", "Preview/Zeta.mivoScene", "Preview/Ball.mivoScene",
          "Preview/notes.txt", "Library.mivoScene"},
         {"Ball", "Zeta", "apple"}},
        {"no Preview folder: the resources folder itself", {"Room.mivoScene", "Library/Chair.mivoScene"}, {"Room"}},
        {"an empty Preview folder", {"Preview/", "Room.mivoScene"}, {}},
        // The preview loads "<name>.mivoScene", so every name listed must give back its own file.
        {"names that load their own files",
         {"Preview/", "Preview/Ball.mivoScene", "Preview/Ball.v2.mivoScene", "Preview/Dark.MIVOSCENE",
          "Preview/Folder.mivoScene/"},
         {"Ball", "Ball.v2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir resources;
        ASSERT_TRUE(resources.isValid());
        for (const QString& path : c.paths) {
            const bool folder = path.endsWith('/');
            // A file entry gets only its parent folder here; "Room.mivoScene" has the parent ".",
            // which already exists.
            ASSERT_TRUE(QDir(resources.path()).mkpath(folder ? path : QFileInfo(path).path()));
            if (!folder) {
                // Opening for writing creates an empty file, so the listing can depend on names
                // and kinds of entries only.
                ASSERT_TRUE(QFile(resources.filePath(path)).open(QIODevice::WriteOnly)) << path.toStdString();
            }
        }
        // "Ball.v2.mivoScene" loses only its last suffix, while "Dark.MIVOSCENE" and the folder
        // "Folder.mivoScene" are left out.
        EXPECT_EQ(ListPreviewScenes(resources.path()), c.listed);
    }
}

TEST(PreviewScenes, AStoredNameIsChosenOnlyWhenListedExactly)
{
    const QStringList scenes{"Ball", "Zeta", "apple"};
    // A stored name that differs in case, is gone or is empty gives "Ball", and so does an empty
    // list, where "Ball" itself is not listed.
    const struct
    {
        QStringList scenes;
        QString stored;
        QString chosen;
    } cases[] = {
        {scenes, "apple", "apple"}, {scenes, "Apple", "Ball"}, {scenes, "Gone", "Ball"},
        {scenes, "", "Ball"},       {{}, "Zeta", "Ball"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChoosePreviewScene(c.scenes, c.stored), c.chosen) << c.stored.toStdString();
}
