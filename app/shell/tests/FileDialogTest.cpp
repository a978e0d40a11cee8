/*
 * Drives the open and save dialogs through Qt's own QFileDialog and checks filters, returned paths
 * and remembered folders. A dialog call blocks until it is answered, so a test first prepares an
 * answer with Choose and then asks for a file name. The answer records what the dialog showed,
 * types a path and accepts. The dialogs of a test share one FolderHistory, in which the filter
 * text is the key, so a later dialog with the same formats starts where the earlier one ended.
 */
#include "FolderHistory.h"
#include "OpenDialog.h"
#include "SaveDialog.h"

#include "ModalAnswer.h"
#include "QtPrinters.h"
#include "ShellTestDoubles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Qt's own dialog (the test platform has no native one), answered from the event loop.
class FileDialogTest : public ::testing::Test
{
protected:
    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    // Types the name into the next file dialog and accepts it; the dialog's state is kept for the test.
    ModalAnswer Choose(const QString& name)
    {
        return ModalAnswer([this, name](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // Another modal widget, such as a message box, is closed so that the blocked call can
            // return and the test can fail instead of hanging.
            if (!dialog) {
                widget->close();
                return;
            }
            // Directory, filter and name are read before anything is typed, so they show what the
            // dialog itself proposed.
            m_sDirectory = dialog->directory().absolutePath();
            m_nameFilters = dialog->nameFilters();
            m_sSelectedFilter = dialog->selectedNameFilter();
            // This is the object name of the name field inside Qt's own dialog.
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!edit) {
                dialog->close();
                return;
            }
            m_sTypedName = edit->text();
            // As the user types it; selectFile() leaves the focused name field alone.
            edit->setText(name);
            // accept() is protected; as a slot it can be invoked.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    // Opening for writing creates an empty file. The open dialog needs one, as it accepts existing
    // files.
    static void Touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

    QTemporaryDir m_folder;
    // Has to be declared before the history, which keeps a pointer to it and still writes to it
    // when destroyed.
    MapSettings m_settings;
    std::shared_ptr<FolderHistory> m_pHistory = std::make_shared<FolderHistory>(&m_settings);
    QString m_sDirectory;
    QStringList m_nameFilters;
    QString m_sSelectedFilter;
    QString m_sTypedName;
};

} // namespace

TEST_F(FileDialogTest, OpenFilterListsEveryFormatSorted)
{
    OpenDialog dialog(nullptr, m_pHistory);
    dialog.AddFormat("Models", QStringList{"obj", "ply"});
    dialog.AddFormat("Mivo Scene Files", "mivoScene");

    EXPECT_STREQ(dialog.metaObject()->className(), "OpenDialog");
    // The combined entry leads with all suffixes, and the formats follow by name: "Mivo Scene
    // Files" comes before "Models" although it was added later.
    EXPECT_EQ(dialog.BuildFilter(), "All Supported Formats (*.mivoScene *.obj *.ply);;Mivo Scene Files "
                                    "(*.mivoScene);;Models (*.obj *.ply)");
    // The indexes follow the sorted order, so "Models", added first, has index 1. A suffix is
    // found in any case, but a filter text has to match exactly, hence the -1 below.
    EXPECT_EQ(dialog.FindFormat("PLY"), 1);
    EXPECT_EQ(dialog.FindFormat("Mivo Scene Files (*.mivoScene)"), 0);
    EXPECT_EQ(dialog.FindFormat("mivo scene files (*.mivoScene)"), -1);
}

TEST_F(FileDialogTest, OpenAcceptsASuffixInAnyCaseAndRemembersItsFolder)
{
    const QString model = PathOf("model.OBJ");
    Touch(model);
    OpenDialog dialog(nullptr, m_pHistory);
    dialog.AddFormat("Models", QStringList{"obj", "ply"});
    // The filter text doubles as the key under which the chosen path is remembered.
    const QString key = dialog.BuildFilter();

    const ModalAnswer answer = Choose(model);
    // The suffix "ply" selects the format shown at the start. It does not limit the choice: the
    // file typed in is an "OBJ" file of the same format.
    EXPECT_EQ(dialog.GetOpenFileName("Open", "ply", QString()), model);

    EXPECT_TRUE(answer.WasAnswered());
    EXPECT_EQ(m_sSelectedFilter, "Models (*.obj *.ply)");
    EXPECT_EQ(m_pHistory->GetPath(key), model);

    // The next dialog with the same formats starts there.
    OpenDialog next(nullptr, m_pHistory);
    next.AddFormat("Models", QStringList{"obj", "ply"});
    const ModalAnswer nextAnswer = Choose(model);
    // No start path is given, so the directory can come only from the history filled by the first
    // dialog.
    next.GetOpenFileName("Open", QString(), QString());
    EXPECT_EQ(m_sDirectory, m_folder.path());
}

TEST_F(FileDialogTest, OpenRefusesAForeignSuffixAndRemembersNothing)
{
    const QString notes = PathOf("notes.txt");
    Touch(notes);
    OpenDialog dialog(nullptr, m_pHistory);
    dialog.AddFormat("Models", "obj");

    const ModalAnswer answer = Choose(notes);
    // The dialog was accepted with an existing file, but its suffix belongs to none of the
    // formats, so the result is empty.
    EXPECT_EQ(dialog.GetOpenFileName("Open", QString(), QString()), "");

    EXPECT_TRUE(answer.WasAnswered());
    EXPECT_EQ(m_pHistory->GetPath(dialog.BuildFilter()), "");
}

TEST_F(FileDialogTest, WithoutFormatsNoDialogIsShown)
{
    OpenDialog open(nullptr, m_pHistory);
    SaveDialog save(nullptr, m_pHistory);
    // No answer is prepared here, so a dialog that did open would block the test.
    EXPECT_EQ(open.GetOpenFileName("Open", QString(), QString()), "");
    EXPECT_EQ(save.GetSaveFileName("Save", "mivoScene", QString()), "");
}

// The suffix is appended and does not replace another: "scene.txt" becomes "scene.txt.mivoScene".
// A known suffix counts in any case and is kept as typed, so "scene.MIVOSCENE" is returned
// unchanged.
TEST_F(FileDialogTest, SaveCompletesANameWithoutOneOfTheSuffixes)
{
    // clang-format off
    const struct { const char* typed; const char* returned; } cases[] = {
        {"scene",           "scene.mivoScene"},
        {"scene.txt",       "scene.txt.mivoScene"},
        {"scene.MIVOSCENE", "scene.MIVOSCENE"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        SaveDialog dialog(nullptr, m_pHistory);
        dialog.AddFormat("Mivo files", QStringList{"mivoScene"});
        const ModalAnswer answer = Choose(PathOf(row.typed));
        EXPECT_EQ(dialog.GetSaveFileName("Save", "mivoScene", QString()), PathOf(row.returned));
        // The history receives the completed name and not the one typed.
        EXPECT_EQ(m_pHistory->GetPath(dialog.BuildFilter()), PathOf(row.returned));
    }
}

TEST_F(FileDialogTest, SaveListsFormatsAsAddedAndFallsBackToTheFirstByFilterText)
{
    SaveDialog dialog(nullptr, m_pHistory);
    dialog.AddFormat("Pictures", QStringList{"png", "jpg", "tif"});
    EXPECT_STREQ(dialog.metaObject()->className(), "SaveDialog");

    const ModalAnswer answer = Choose(PathOf("picture"));
    // "bmp" is none of the suffixes, so the fallback applies. By filter text "Pictures (*.jpg)"
    // sorts first, although "png" was added first and leads the list shown, and so "picture"
    // becomes "picture.jpg".
    EXPECT_EQ(dialog.GetSaveFileName("Save", "bmp", QString()), PathOf("picture.jpg"));

    EXPECT_EQ(m_nameFilters, QStringList({"Pictures (*.png)", "Pictures (*.jpg)", "Pictures (*.tif)"}));
    EXPECT_EQ(m_sSelectedFilter, "Pictures (*.jpg)");
}

TEST_F(FileDialogTest, SaveProposedNameStartsInTheRememberedFolderWithoutSuffix)
{
    SaveDialog first(nullptr, m_pHistory);
    first.AddFormat("Mivo files", QStringList{"mivoScene"});
    const ModalAnswer firstAnswer = Choose(PathOf("earlier.mivoScene"));
    // This save fills the history, without which the next dialog would have no folder to start in.
    ASSERT_EQ(first.GetSaveFileName("Save", "mivoScene", QString()), PathOf("earlier.mivoScene"));

    SaveDialog dialog(nullptr, m_pHistory);
    dialog.AddFormat("Mivo files", QStringList{"mivoScene"});
    const ModalAnswer answer = Choose(PathOf("robot.mivoScene"));
    // The proposed name has no folder of its own. The dialog takes the folder from the history and
    // shows the name without its suffix.
    dialog.GetSaveFileName("Save", "mivoScene", "robot.mivoScene");

    EXPECT_EQ(m_sDirectory, m_folder.path());
    EXPECT_EQ(m_sTypedName, "robot");
}
