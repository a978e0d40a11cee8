/*
 * Runs the QmlFileDialogs functions against real dialogs and checks what they showed, returned and
 * stored. Run() installs an answer, makes the blocking call, and the answer copies the dialog's
 * state before it types a path or cancels. Settings and the temporary folder are the shared state:
 * cases fill the settings under FolderSettingsKey, the same key the tested code uses, and clear
 * them between rows.
 */
#include "QmlFileDialogs.h"
#include "ScreenPlacement.h"

#include "ModalAnswer.h"
#include "QtPrinters.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Qt's own file dialogs on the offscreen platform, answered from the event loop.

namespace {

// A copy of the dialog's state, because the dialog itself is gone once the static QFileDialog
// function returns.
struct sShownDialog
{
    QString folder;
    QStringList filters;
    QString selectedFilter;
    QFileDialog::Options options;
};

QVariantList Entries(std::initializer_list<QVariant> entries)
{
    return QVariantList(entries);
}

// Wraps the texts as one list inside a QVariant, the nested form in which an entry of a QML array
// arrives.
QVariant Entry(const QStringList& texts)
{
    return QVariant(QVariantList(texts.cbegin(), texts.cend()));
}

class FileDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        Settings().clear();
        QDir(m_folder.path()).mkpath("other");
        // The files must exist: an open dialog accepts only existing ones. Their content does not
        // matter, so they stay empty.
        for (const char* name : {"a.png", "x.jpg"}) {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // The dialog's state when it opened; then chooses the path, or cancels for an empty one.
    QString Run(const std::function<QString()>& call, const QString& choice, sShownDialog* shown)
    {
        // Set up before call(), which does not return until the dialog is closed.
        const ModalAnswer answer([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // Anything else that pops up is closed so that the call can return; shown then keeps
            // its old content.
            if (!dialog) {
                widget->close();
                return;
            }
            *shown = {dialog->directory().absolutePath(), dialog->nameFilters(), dialog->selectedNameFilter(),
                      dialog->options()};
            if (choice.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed, as a user would: the dialog's own selection may still change while its folder loads.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            // The assertion leaves only this lambda, not the test, and needs it to return nothing.
            ASSERT_NE(name, nullptr);
            name->setText(choice);
            // Invoked by name because QFileDialog::accept is protected.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const QString result = call();
        EXPECT_TRUE(answer.WasAnswered());
        return result;
    }

    QString Path(const QString& name) const { return m_folder.filePath(name); }

    static QString Remembered(const QString& filters)
    {
        return Settings().value(FolderSettingsKey(filters)).toString();
    }

    // The names must match the constants in QmlFileDialogs.cpp. QSettings cannot be copied;
    // returning the temporary works because it is built directly in the caller.
    static QSettings Settings() { return QSettings("VeySoftware", "Mivo"); }

    static QString Desktop() { return QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0); }

    // Each test gets a new fixture and so a new folder, deleted with its files when the fixture
    // goes.
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(FileDialogsTest, OpenDialogStartsAtCurrentElseTheRememberedFileElseTheDesktopAndRemembersTheChoice)
{
    // Entries that are not a list starting with a name are skipped.
    const QVariantList filters =
        Entries({Entry({"Images", "png", "jpg"}), "png", Entry({"Empty"}), QVariant(QVariantList{5, "obj"})});
    // Of the four entries two survive: "png" is no list and the last one starts with a number. The
    // text must equal what openFileDialog builds, or the rows below would store under another key.
    const QString filterText = "Images (*.png *.jpg);;Empty ()";
    // current, remembered and choice go in; folder, result and stored are what must come out.
    struct sCase
    {
        const char* name;
        QString current;
        QString remembered;
        QString choice;
        QString folder;
        QString result;
        QString stored;
    };
    // The third row has both a current folder and a remembered file, and current wins. The last
    // row cancels, so the stored file must remain x.jpg.
    const sCase cases[] = {
        {"nothing remembered", "", "", Path("a.png"), Desktop(), Path("a.png"), Path("a.png")},
        {"remembered", "", Path("x.jpg"), Path("a.png"), m_folder.path(), Path("a.png"), Path("a.png")},
        {"current", Path("other"), Path("x.jpg"), Path("x.jpg"), Path("other"), Path("x.jpg"), Path("x.jpg")},
        {"cancelled", "", Path("x.jpg"), "", m_folder.path(), "", Path("x.jpg")},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // SetUp runs once for the whole test, so each row has to drop what the row before stored.
        Settings().clear();
        if (!row.remembered.isEmpty())
            Settings().setValue(FolderSettingsKey(filterText), row.remembered);
        sShownDialog shown;

        const QString result = Run(
            [&] { return QmlFileDialogs::openFileDialog("Open", row.current, filters, nullptr); }, row.choice, &shown);

        EXPECT_EQ(shown.filters, QStringList({"Images (*.png *.jpg)", "Empty ()"}));
        EXPECT_EQ(shown.folder, row.folder);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(Remembered(filterText), row.stored);
    }
}

TEST_F(FileDialogsTest, SaveDialogPreselectsTheStartsFormatElsePngElseCollada)
{
    const QVariant jpeg = Entry({"JPEG", "jpg"});
    const QVariant png = Entry({"PNG", "png"});
    // Upper case on purpose: the match with "dae" ignores case, yet the filter text must keep
    // "DAE".
    const QVariant collada = Entry({"Collada", "DAE"});
    struct sCase
    {
        const char* name;
        QVariantList filters;
        QString current;
        QString remembered;
        QString selectedFilter;
        QString folder;
    };
    // In the first row the suffixes are jpg and png; with no start path "png" is preferred, found
    // at index 1, and PNG is selected. In "current exactly" the folder "other" has no suffix, so
    // the index falls back to 0, JPEG.
    const sCase cases[] = {
        {"png before the first", {jpeg, png}, "", "", "PNG (*.png)", Desktop()},
        {"collada before the first", {jpeg, collada}, "", "", "Collada (*.DAE)", Desktop()},
        {"neither", {jpeg, Entry({"TIFF", "tif"})}, "", "", "JPEG (*.jpg)", Desktop()},
        {"remembered file's format and folder", {jpeg, png}, "", Path("x.jpg"), "JPEG (*.jpg)", m_folder.path()},
        {"current exactly", {jpeg, png}, Path("other"), Path("x.jpg"), "JPEG (*.jpg)", Path("other")},
        // An entry without an extension is skipped: no filter of ours, none pre-selected.
        {"no usable entry", {Entry({"Name"})}, "", "", "All Files (*)", Desktop()},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        Settings().clear();
        QStringList filterTexts;
        for (const QVariant& entry : row.filters) {
            const QStringList list = entry.toStringList();
            // Skips the same entries as saveFileDialog, so the joined text leads to the same
            // settings key.
            if (list.size() > 1)
                filterTexts.append(QString("%1 (*.%2)").arg(list.at(0), list.at(1)));
        }
        if (!row.remembered.isEmpty())
            Settings().setValue(FolderSettingsKey(filterTexts.join(";;")), row.remembered);
        sShownDialog shown;

        const QString result =
            Run([&] { return QmlFileDialogs::saveFileDialog("Save", row.current, row.filters, nullptr); }, "", &shown);

        EXPECT_EQ(result, "");
        // Without filters Qt puts in its own "All Files (*)", so there is no list of ours to
        // compare.
        if (!filterTexts.isEmpty()) {
            EXPECT_EQ(shown.filters, filterTexts);
        }
        EXPECT_EQ(shown.selectedFilter, row.selectedFilter);
        EXPECT_EQ(shown.folder, row.folder);
    }
}

// new.png is a name SetUp does not create, so the dialog accepts it without asking about
// overwriting.
TEST_F(FileDialogsTest, SaveDialogReturnsAndRemembersTheChoice)
{
    const QVariantList filters = Entries({Entry({"PNG", "png"})});
    sShownDialog shown;

    const QString result =
        Run([&] { return QmlFileDialogs::saveFileDialog("Save", "", filters, nullptr); }, Path("new.png"), &shown);

    EXPECT_EQ(result, Path("new.png"));
    EXPECT_EQ(Remembered("PNG (*.png)"), Path("new.png"));
}

TEST_F(FileDialogsTest, FolderDialogShowsFoldersOnlyAndRemembersNothing)
{
    sShownDialog shown;

    const QString result = Run([&] { return QmlFileDialogs::openFolderDialog("Folder", m_folder.path(), nullptr); },
                               Path("other"), &shown);

    EXPECT_EQ(shown.folder, m_folder.path());
    EXPECT_EQ(shown.options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    EXPECT_EQ(result, Path("other"));
    // Holds only because SetUp cleared the store; one written key would fail it.
    EXPECT_TRUE(Settings().allKeys().isEmpty());
}
