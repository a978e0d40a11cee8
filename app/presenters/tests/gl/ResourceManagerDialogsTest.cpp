/*
 * Drives the folder and file choices of ResourceManagerProxy through real Qt file dialogs and
 * checks the new paths it proposes afterwards. The presenter's call blocks while its dialog is
 * open, so a test first creates a ModalAnswer through the fixture and then makes the call. The
 * answer copies the dialog's caption, directory and name filters into the fixture before it
 * accepts or cancels, and the test reads them once the call has returned. Each test then compares
 * the proposed paths and the state of undo and redo.
 */
#include "ResourceImage.h"
#include "ResourceManagerProxy.h"

#include "ModalAnswer.h"
#include "QtPrinters.h"
#include "SceneFixtures.h"
#include "UsedFilesScene.h"

#include "FolderHistory.h"
#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "IImageManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QQuickWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ResourceManagerDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt's own dialog, which the answers find by its widgets, also where the display offers a native one.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // The application with its image loaders, which the first document initialises.
        ASSERT_NE(CreateDocument(), nullptr);
        ASSERT_TRUE(m_folder.isValid());
        // The folder dialog accepts a directory only if it exists, so the target is made up front.
        ASSERT_TRUE(QDir(m_folder.path()).mkpath("moved"));
    }

    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    // Types the text into the next file dialog and accepts it, or with an empty text cancels it.
    ModalAnswer Answer(const QString& text)
    {
        // The text is captured by value, but the fixture by pointer, so an answer must not outlive
        // its test.
        return ModalAnswer([this, text](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // Any other modal widget is closed, which lets the blocked call return; the recorded
            // fields then keep their earlier values.
            if (!dialog) {
                widget->close();
                return;
            }
            // Recorded before the choice is made, so a cancelled ask can be checked as well.
            m_sCaption = dialog->windowTitle();
            m_sDirectory = dialog->directory().absolutePath();
            m_filters = dialog->nameFilters();
            // The object name that Qt gives the name field of its own dialog; without that field
            // the ask is cancelled instead of left hanging.
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (text.isEmpty() || !edit) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            edit->setText(text);
            // Called by name because QFileDialog declares accept() as protected.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    // Collects the proposed path of each row in the order of GetImages(), so the result compares
    // directly with the list the scene was built from.
    QStringList NewPaths(const ResourceManagerProxy& presenter) const
    {
        QStringList paths;
        for (const QVariant& item : presenter.GetImages())
            paths.append(qobject_cast<ResourceImage*>(item.value<QObject*>())->GetNewPath());
        return paths;
    }

    QTemporaryDir m_folder;
    QQuickWidget m_view;
    std::shared_ptr<FolderHistory> m_pHistory = std::make_shared<FolderHistory>(nullptr);
    QString m_sCaption;
    QString m_sDirectory;
    QStringList m_filters;
};

} // namespace

TEST_F(ResourceManagerDialogsTest, ChangeFolderProposesEverySelectedFileThereAsOneChangeSet)
{
    // Creates an empty file. Only c.png exists in the new folder, f.png does not, yet both rows
    // are expected to get a path there.
    QFile(PathOf("moved/c.png")).open(QIODevice::WriteOnly);
    const QStringList files = {PathOf("a.png"), PathOf("b.png"), PathOf("c.png"),
                               PathOf("d.png"), PathOf("e.png"), PathOf("f.png")};
    UsedFilesScene scene(files);
    ResourceManagerProxy presenter(&m_view, m_pHistory, &scene);
    // With the control modifier the second call adds row 5 to the selection instead of replacing
    // row 2.
    presenter.select(2, Qt::ControlModifier);
    presenter.select(5, Qt::ControlModifier);
    {
        const ModalAnswer answer = Answer(PathOf("moved"));
        presenter.changeFolder();
        ASSERT_TRUE(answer.WasAnswered());
    }
    EXPECT_EQ(m_sCaption, "Select Folder");
    // The first selected row's folder.
    EXPECT_EQ(m_sDirectory, m_folder.path());

    QStringList expected = files;
    // Rows 2 and 5 move from the folder itself to its subfolder and keep their file names; the
    // other four rows stay as they were.
    expected[2] = PathOf("moved/c.png");
    expected[5] = PathOf("moved/f.png");
    EXPECT_EQ(NewPaths(presenter), expected);
    auto* moved = qobject_cast<ResourceImage*>(presenter.GetImages().value(2).value<QObject*>());
    EXPECT_TRUE(moved->GetStatus());

    // One undo takes back both rows and leaves nothing more to undo, so the two changes were a
    // single step.
    presenter.undo();
    EXPECT_EQ(NewPaths(presenter), files);
    EXPECT_FALSE(presenter.CanUndo());

    // The folder chosen last is where the next ask starts; a cancelled ask records nothing.
    {
        const ModalAnswer answer = Answer({});
        presenter.changeFolder();
        ASSERT_TRUE(answer.WasAnswered());
    }
    EXPECT_EQ(m_sDirectory, PathOf("moved"));
    // The undone folder change can still be redone, so the cancelled ask has not displaced it.
    EXPECT_TRUE(presenter.CanRedo());
    EXPECT_FALSE(presenter.CanUndo());
    EXPECT_EQ(NewPaths(presenter), files);
}

TEST_F(ResourceManagerDialogsTest, ChangeFileOffersTheLoadersFromTheRowsFileAndRecordsTheChoice)
{
    // A file dialog that asks for existing files refuses a name that is not on disk.
    QFile(PathOf("moved/new.png")).open(QIODevice::WriteOnly);
    UsedFilesScene scene({PathOf("old.png"), PathOf("other.jpg")});
    ResourceManagerProxy presenter(&m_view, m_pHistory, &scene);
    presenter.select(0, 0);
    {
        const ModalAnswer answer = Answer(PathOf("moved/new.png"));
        presenter.changeFile();
        ASSERT_TRUE(answer.WasAnswered());
    }
    EXPECT_EQ(m_sCaption, "Select File");
    EXPECT_EQ(m_sDirectory, m_folder.path());
    // Counted at run time, so the test holds for whatever loaders are present; the check for at
    // least one keeps an empty loader list from passing.
    const int loaders = RunningImageManager()->GetLoaderInfos().size();
    ASSERT_GT(loaders, 0);
    // "All Supported Formats" and one per loader.
    EXPECT_EQ(m_filters.size(), loaders + 1) << m_filters.join(";;").toStdString();
    // Only the selected row 0 takes the chosen file, row 1 keeps its path.
    EXPECT_EQ(NewPaths(presenter), QStringList({PathOf("moved/new.png"), PathOf("other.jpg")}));
    EXPECT_TRUE(presenter.CanUndo());

    {
        const ModalAnswer answer = Answer({});
        presenter.changeFile();
        ASSERT_TRUE(answer.WasAnswered());
    }
    // A single undo is enough after two asks, so the cancelled second one added no step.
    presenter.undo();
    EXPECT_FALSE(presenter.CanUndo());
}
