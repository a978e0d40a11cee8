/*
 * Checks how title and text are joined, and that on the offscreen platform three boxes write
 * caption and body to standard error, in call order, and hand back an answer without waiting for a
 * user.
 */
#include "MsgBox.h"

#include "QtPrinters.h"
#include "StandardErrorCapture.h"

#include <gtest/gtest.h>

// The test program runs on the offscreen platform: no box is shown, its text goes to standard error.

TEST(MsgBox, JoinMessageSeparatesTitleAndTextByAnEmptyLine)
{
    // clang-format off
    const struct { const char* name; const char* title; const char* text; const char* joined; } cases[] = {
        {"Both",    "Title", "Text", "Title\n\nText"},
        {"Title",   "Title", "",     "Title"},
        {"Text",    "",      "Text", "Text"},
        {"Neither", "",      "",     ""},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JoinMessage(row.title, row.text), row.joined);
    }
}

TEST(MsgBox, WithoutAScreenEachBoxWritesCaptionAndBodyAndAnswers)
{
    StandardErrorCapture capture;
    ShowErrorMessage("Unable to save", "The disk is full.", nullptr);
    const ui::MsgBox::Result saveAnswer = AskSaveChanges("robot", nullptr);
    QWidget window;
    QWidget child(&window);
    // Starting from None, the OK expected below can only come from the callback, which must
    // therefore have run before Error returns or at least before the checks.
    ui::MsgBox::Result errorAnswer = ui::MsgBox::None;
    // With an empty title the body is the text alone, so "Export: No scene" has no blank line in
    // it.
    ui::MsgBox("Export", "", "No scene", &child).Error([&](ui::MsgBox::Result result) { errorAnswer = result; });

    EXPECT_EQ(saveAnswer, ui::MsgBox::Cancel);
    EXPECT_EQ(errorAnswer, ui::MsgBox::OK);
    EXPECT_EQ(capture.Text(), "Mivo: Unable to save\n\nThe disk is full.\n"
                              "Mivo: Project 'robot' has been changed.\nWould you like to save the changes?\n"
                              "Export: No scene\n");
}
