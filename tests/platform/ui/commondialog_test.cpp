/*
 * Checks that the dialog object's public fields are both the input and the output of its Show
 * methods. DialogScript answers in place of real dialogs and records each request, so a test
 * queues answers first, sets fields, calls a Show method, and then compares the fields with the
 * recorded requests. An accepted choice is written back to its field, while a cancel leaves the
 * fields alone.
 */
#include "platform/ui/commondialog.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "common/dialogscript.h"

using namespace platform::ui;

namespace {

class CommonDialogTest : public ::testing::Test {
protected:
    QWidget owner;
    // Takes the address of owner, so it must be declared after it; members are destroyed in
    // reverse order.
    CommonDialog dialog{&owner};
    DialogScript script;
};

TEST_F(CommonDialogTest, OpenAndSaveSendTheFieldsAndKeepTheFileNameBetweenDialogs)
{
    script.openFile("Open plan", QString("C:\\plans\\a.qvp")).saveFile("Save plan", QString("C:\\plans\\b.qvp"));
    dialog.DialogTitle = "Open plan";
    dialog.Filter = "Plans (*.qvp)|*.qvp";
    dialog.FilterIndex = 1;
    dialog.Flags = 0x1000;
    ASSERT_TRUE(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, "C:\\plans\\a.qvp");

    dialog.DialogTitle = "Save plan";
    dialog.Flags = 0x2;
    ASSERT_TRUE(dialog.ShowSave());
    EXPECT_EQ(dialog.FileName, "C:\\plans\\b.qvp");

    ASSERT_EQ(script.asked().size(), 2);
    // Requests hold the fields as they were at each call: FileName was still empty for the open
    // dialog, and held a.qvp when the save dialog was asked for, although it is b.qvp by now.
    const DialogRequest& open = script.asked().at(0);
    EXPECT_EQ(open.kind, DialogRequest::Kind::OpenFile);
    EXPECT_EQ(open.filter, "Plans (*.qvp)|*.qvp");
    EXPECT_EQ(open.flags, 0x1000);
    EXPECT_TRUE(open.fileName.isEmpty());
    const DialogRequest& save = script.asked().at(1);
    EXPECT_EQ(save.kind, DialogRequest::Kind::SaveFile);
    EXPECT_EQ(save.title, "Save plan");
    EXPECT_EQ(save.flags, 0x2);
    EXPECT_EQ(save.fileName, "C:\\plans\\a.qvp");  // what the open dialog left
}

TEST_F(CommonDialogTest, CancelReturnsFalseAndChangesNothing)
{
    // std::nullopt stands for a cancelled dialog. The fields are filled before the calls, so a
    // cancel that cleared one would show.
    script.openFile("", std::nullopt).saveFile("", std::nullopt).color("", std::nullopt).font("", std::nullopt);
    dialog.FileName = "C:\\keep.txt";
    dialog.Color = Qt::green;
    dialog.Font = QFont("Serif", 11);
    EXPECT_FALSE(dialog.ShowOpen());
    EXPECT_FALSE(dialog.ShowSave());
    EXPECT_FALSE(dialog.ShowColor());
    EXPECT_FALSE(dialog.ShowFont());
    EXPECT_EQ(dialog.FileName, "C:\\keep.txt");
    EXPECT_EQ(dialog.Color, QColor(Qt::green));
    EXPECT_EQ(dialog.Font, QFont("Serif", 11));
}

TEST_F(CommonDialogTest, ColorAndFontStartFromTheFieldsAndTakeTheChoice)
{
    const QFont chosen("Monospace", 13);
    script.color("", QColor(10, 20, 30)).font("", chosen);
    dialog.Color = Qt::yellow;
    dialog.Font = QFont("Serif", 8);
    ASSERT_TRUE(dialog.ShowColor());
    ASSERT_TRUE(dialog.ShowFont());
    EXPECT_EQ(dialog.Color, QColor(10, 20, 30));
    EXPECT_EQ(dialog.Font, chosen);
    ASSERT_EQ(script.asked().size(), 2);
    // The request carries the starting colour, yellow, not the chosen one that has since replaced
    // it in the field.
    EXPECT_EQ(script.asked().at(0).color, QColor(Qt::yellow));
    EXPECT_EQ(script.asked().at(1).font, QFont("Serif", 8));
}

}  // namespace
