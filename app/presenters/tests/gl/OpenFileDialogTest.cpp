/*
 * Checks when FileNameParamProxy opens its file dialog and when the chosen file reaches the
 * parameter. Each table row builds a fresh fake parameter and proxy, arms an answer for the
 * dialog, calls openFileDialog and compares the edit count and the value. The answer also records
 * the dialog's caption and folder, which are checked in the rows where a dialog is expected.
 */
#include "FileNameParamProxy.h"

#include "ModalAnswer.h"
#include "ParameterDoubles.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps the files of the test in a temporary folder and what the last dialog showed in its
// members.
class OpenFileDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt's own dialog, which the answers find by its widgets, also where the display offers a native one.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ASSERT_TRUE(m_folder.isValid());
    }

    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    // Types the name into the next file dialog and accepts it, or with an empty name cancels it.
    ModalAnswer Answer(const QString& name)
    {
        // The name is captured by value because the lambda runs inside the dialog's event loop;
        // the answer must stay alive until then.
        return ModalAnswer([this, name](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog) {
                widget->close();
                return;
            }
            // Recorded before the dialog is answered, so a cancelled one leaves its caption and
            // folder too.
            m_sCaption = dialog->windowTitle();
            m_sDirectory = dialog->directory().absolutePath();
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (name.isEmpty() || !edit) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            // A bare name is enough, as the dialog resolves it against the folder it shows.
            edit->setText(name);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    QTemporaryDir m_folder;
    QString m_sCaption;
    QString m_sDirectory;
};

} // namespace

TEST_F(OpenFileDialogTest, OnlyAChosenFileOfTheFiltersSetsTheParameter)
{
    // The files must exist, since a dialog that opens files does not accept a missing one.
    for (const char* name : {"wood.png", "notes.txt", "start.jpg"})
        QFile(PathOf(name)).open(QIODevice::WriteOnly);
    const QVector<sFileFilter> images{{"Images", {"png", "jpg"}}};
    // clang-format off
    const struct { const char* name; QVector<sFileFilter> filters; const char* chosen; bool attached; bool asked; bool set; } cases[] = {
        {"AnImageOfTheFilters", images,  "wood.png",  true,  true,  true},
        {"Cancelled",           images,  "",          true,  true,  false},
        {"AnotherSuffix",       images,  "notes.txt", true,  true,  false},
        {"NoFilters",           {},      "wood.png",  true,  false, false},
        {"Detached",            images,  "wood.png",  false, false, false},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The current value decides where the dialog starts, which is why the folder check below
        // expects the temporary folder.
        FakeFileName file(PathOf("start.jpg"));
        file.filters = row.filters;
        // A null parameter stands for a detached proxy, which must not ask at all.
        FileNameParamProxy proxy("File", row.attached ? &file : nullptr);
        m_sCaption.clear();
        // Lives to the end of the row. Where no dialog opens it stays unanswered, and that is what
        // the rows without filters or parameter expect.
        const ModalAnswer answer = Answer(row.chosen);

        proxy.openFileDialog();

        EXPECT_EQ(answer.WasAnswered(), row.asked);
        // For notes.txt the dialog is answered like any other, yet the count stays 0: the suffix
        // is checked against the filters after the choice.
        EXPECT_EQ(file.editCount, row.set ? 1 : 0);
        if (row.set) {
            EXPECT_EQ(file.value, PathOf(row.chosen));
        }
        if (row.asked) {
            EXPECT_EQ(m_sCaption, "Please choose a file");
            EXPECT_EQ(m_sDirectory, m_folder.path());
        }
    }
}
