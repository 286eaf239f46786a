/*
 * Checks the message, input, file, colour and font dialog functions at two levels. While a
 * DialogScript exists it answers requests and records them, so those tests check what is passed
 * and returned. Without one, real Qt dialogs open, and whenShown() reads and closes them from
 * inside their own event loop. It must be called before the function that opens the dialog, since
 * that call blocks until the dialog closes. A separate table covers the conversion of file
 * filters.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/dialogscript.h"
#include "common/tempworld.h"
#include "platform/ui/commondialog.h"

using namespace platform::ui;

namespace {

// Acts on the next modal dialog once it shows: polls from the event loop the
// dialog runs, so the real dialog can be driven as a user would.
template <typename Dialog>
void whenShown(std::function<void(Dialog*)> act)
{
    // Outlives this function, which returns before any dialog opens, so the timer is on the heap
    // and deletes itself once it has acted or given up. The lambda holds copies for the same
    // reason.
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, act] {
        // The cast gives null when no modal widget is up or when it is of another type, and
        // polling then goes on until the deadline.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            timer->deleteLater();
            // Stopped before act runs, so that an event loop started by act cannot make it fire
            // again. The deferred deletion leaves the timer and its captures alive until act has
            // returned.
            timer->stop();
            act(dialog);
        } else if (deadline.hasExpired()) {
            timer->deleteLater();
            timer->stop();
            ADD_FAILURE() << "no dialog was shown";
        }
    });
    timer->start(10);
}

TEST(DialogSeam, MessageRequestCarriesTextTitleAndStyleAndReturnsTheAnswer)
{
    DialogScript script;
    // The script takes the answer second, then title and style; msgBox() takes the style before
    // the title.
    script.message("Delete the plan?", msg::No, QString("Confirm"), msg::YesNo | msg::Question);
    EXPECT_EQ(msgBox("Delete the plan?", msg::YesNo | msg::Question, "Confirm"), msg::No);
    ASSERT_EQ(script.asked().size(), 1);
    EXPECT_EQ(script.asked().first().kind, DialogRequest::Kind::Message);
}

TEST(DialogSeam, EmptyTitleShowsTheApplicationTitle)
{
    // With an empty name the title checks below would pass even if nothing replaced the empty
    // title.
    ASSERT_FALSE(applicationTitle().isEmpty());
    EXPECT_EQ(applicationTitle(), QCoreApplication::applicationName());
    DialogScript script;
    script.message("Done", msg::OK, applicationTitle());
    script.input("Name", QString("x"));
    EXPECT_EQ(msgBox("Done"), msg::OK);
    EXPECT_TRUE(inputBox("Name", {}));
    ASSERT_EQ(script.asked().size(), 2);
    EXPECT_EQ(script.asked().at(1).title, applicationTitle());
}

TEST(DialogSeam, InputBoxOffersTheDefaultAndReportsCancel)
{
    DialogScript script;
    // Answers are used up in order: the first call gets a name, the second a cancel, which is
    // std::nullopt and so distinct from an empty input.
    script.input("Computer name", QString("NODE7")).input("Computer name", std::nullopt);
    EXPECT_EQ(inputBox("Computer name:", "Add node", "NODE1"), QString("NODE7"));
    EXPECT_EQ(inputBox("Computer name:", "Add node", "NODE1"), std::nullopt);
    ASSERT_EQ(script.asked().size(), 2);
    const DialogRequest& asked = script.asked().first();
    EXPECT_EQ(asked.kind, DialogRequest::Kind::Input);
    EXPECT_EQ(asked.title, "Add node");
    EXPECT_EQ(asked.text, "Computer name:");
    EXPECT_EQ(asked.defaultText, "NODE1");
}

TEST(DialogSeam, FileDialogsPassTheRequestAndReturnTheAnswerAsGiven)
{
    DialogScript script;
    script.openFile("Open plan", QString("C:\\plans\\a.qvp")).saveFile("Save As", std::nullopt);

    DialogRequest request;
    request.kind = DialogRequest::Kind::SaveFile;  // the function decides the kind
    request.title = "Open plan";
    request.filter = "Plans (*.qvp)|*.qvp|All Files (*.*)|*.*";
    request.filterIndex = 2;
    request.flags = 0x1000;
    request.fileName = "C:\\plans\\old.qvp";
    EXPECT_EQ(openFileDialog(request), QString("C:\\plans\\a.qvp"));
    EXPECT_EQ(saveFileDialog(DialogRequest{}), std::nullopt);

    ASSERT_EQ(script.asked().size(), 2);
    const DialogRequest& open = script.asked().at(0);
    EXPECT_EQ(open.kind, DialogRequest::Kind::OpenFile);
    EXPECT_EQ(open.title, "Open plan");
    // The handler sees filter and path in their Windows form; conversion for Qt plays no part when
    // a script answers.
    EXPECT_EQ(open.filter, request.filter);
    EXPECT_EQ(open.filterIndex, 2);
    EXPECT_EQ(open.flags, 0x1000);
    EXPECT_EQ(open.fileName, "C:\\plans\\old.qvp");
    EXPECT_EQ(script.asked().at(1).kind, DialogRequest::Kind::SaveFile);
}

TEST(DialogSeam, ColorAndFontDialogsStartFromTheGivenValues)
{
    DialogScript script;
    const QFont chosenFont("Courier", 14);
    // The answers differ from the starting values, so red can only come from the script and blue
    // in the record only from the request.
    script.color("", QColor(Qt::red)).color("", std::nullopt).font("", chosenFont);
    DialogRequest request;
    request.color = QColor(Qt::blue);
    request.font = QFont("Serif", 9);
    EXPECT_EQ(colorDialog(request), QColor(Qt::red));
    EXPECT_EQ(colorDialog(request), std::nullopt);
    EXPECT_EQ(fontDialog(request), chosenFont);
    ASSERT_EQ(script.asked().size(), 3);
    EXPECT_EQ(script.asked().at(0).color, QColor(Qt::blue));
    EXPECT_EQ(script.asked().at(2).kind, DialogRequest::Kind::Font);
    EXPECT_EQ(script.asked().at(2).font, QFont("Serif", 9));
}

TEST(DialogSeam, NoHandlerAfterTheScriptEnds)
{
    {
        // The inner scope ends the script's lifetime, and with it the handler it installed.
        DialogScript script;
        script.message("first", msg::Retry);
        EXPECT_EQ(msgBox("first", msg::RetryCancel), msg::Retry);
    }
    // The real box shows now: close it with a click on its second button.
    whenShown<QMessageBox>([](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton); });
    EXPECT_EQ(msgBox("second", msg::RetryCancel), msg::Cancel);
}

TEST(FileFilters, WindowsFiltersBecomeQtNameFilters)
{
    // Input is pairs of description and patterns split by a bar. Semicolons become spaces, and *.*
    // becomes *, because Qt would otherwise demand a dot in the name. Patterns already in the
    // description are not repeated, yet "Files (old)" keeps its brackets and gains (*.old). In
    // "*.*;*" both patterns become * and only one remains. A missing pattern means *, a missing
    // description leaves the bare pattern, a trailing bar adds nothing, and an empty string gives
    // an empty list.
    const struct {
        const char* windows;
        QStringList qt;
    } cases[] = {
        {"All Files (*.*)|*.*|Log (*.log)|*.log", {"All Files (*)", "Log (*.log)"}},
        {"Text (*.txt;*.log)|*.txt;*.log", {"Text (*.txt *.log)"}},
        {"Plans|*.qvp", {"Plans (*.qvp)"}},
        {"Files (old)|*.old", {"Files (old) (*.old)"}},
        {"Everything|*.*;*", {"Everything (*)"}},
        {"Batch files (*.bat)|*.bat|", {"Batch files (*.bat)"}},
        {"Any|", {"Any (*)"}},
        {"|*.ini", {"*.ini"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtNameFilters(c.windows), c.qt) << c.windows;
}

class RealMessageBox : public ::testing::Test {};

TEST_F(RealMessageBox, EscapeGivesCancelWhereThereIsOneElseTheSafeAnswer)
{
    // Cancel wins where the style has it. Otherwise Escape gives OK when that is the sole button,
    // Abort for Abort/Retry/Ignore, and No for Yes/No.
    const struct {
        int style;
        int expected;
    } cases[] = {
        {msg::OKOnly, msg::OK},         {msg::OKCancel, msg::Cancel}, {msg::AbortRetryIgnore, msg::Abort},
        {msg::YesNoCancel, msg::Cancel}, {msg::YesNo, msg::No},       {msg::RetryCancel, msg::Cancel},
    };
    for (const auto& c : cases) {
        whenShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(msgBox("Escape me", c.style), c.expected) << "style " << c.style;
    }
}

TEST_F(RealMessageBox, ShowsTheButtonsIconAndTitleOfTheStyle)
{
    // A style is a button set combined with an icon by bitwise or; the rows without an icon value
    // expect NoIcon. The clicked button varies, so the mapping back to the return value is covered
    // beyond the default button.
    const struct {
        int style;
        QList<QMessageBox::StandardButton> buttons;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton click;
        int expected;
    } cases[] = {
        {msg::OKOnly | msg::Information, {QMessageBox::Ok}, QMessageBox::Information, QMessageBox::Ok, msg::OK},
        {msg::OKCancel | msg::Critical, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Critical,
         QMessageBox::Ok, msg::OK},
        {msg::AbortRetryIgnore | msg::Exclamation, {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
         QMessageBox::Warning, QMessageBox::Ignore, msg::Ignore},
        {msg::YesNoCancel | msg::Question, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Question, QMessageBox::Yes, msg::Yes},
        {msg::YesNo, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::NoIcon, QMessageBox::No, msg::No},
        {msg::RetryCancel, {QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::NoIcon, QMessageBox::Retry,
         msg::Retry},
    };
    for (const auto& c : cases) {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttonCount = 0;
        bool allThere = true;
        // Capturing by reference works because the callback runs inside msgBox(), while these
        // locals are alive. The values are copied out before the click, which closes the box.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // The count and the search below belong together: the search finds missing buttons,
            // the count finds extra ones.
            buttonCount = static_cast<int>(box->buttons().size());
            for (QMessageBox::StandardButton b : c.buttons)
                allThere = allThere && box->button(b) != nullptr;
            QTest::mouseClick(box->button(c.click), Qt::LeftButton);
        });
        EXPECT_EQ(msgBox("Go on?", c.style), c.expected) << "style " << c.style;
        EXPECT_EQ(title, applicationTitle());
        EXPECT_EQ(text, "Go on?");
        EXPECT_EQ(icon, c.icon) << "style " << c.style;
        EXPECT_EQ(buttonCount, c.buttons.size()) << "style " << c.style;
        EXPECT_TRUE(allThere) << "style " << c.style;
    }
}

// The real file dialog, driven as a user would, on a temporary drive C:.
class RealFileDialog : public ::testing::Test {
protected:
    // Makes Qt use its own widget-based file dialog, whose selection and options the callbacks can
    // drive. The attribute belongs to the application and stays set after the test.
    void SetUp() override { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    TempWorld world;
};

TEST_F(RealFileDialog, OffersTheFileWithTheFiltersAndReturnsTheWindowsForm)
{
    TempWorld::writeFile(world.driveC() + "/Logs/old.log", "x");
    QStringList filters;
    QString selectedFilter;
    QStringList offered;
    // Starts as the opposite of the expected value, so the check fails if the callback never runs.
    bool confirmsOverwrite = true;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        offered = dialog->selectedFiles();
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(world.driveC() + "/Logs/new.log");
        // QFileDialog makes accept() protected, while it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    DialogRequest request;
    request.title = "Save log";
    request.filter = "All Files (*.*)|*.*|Log (*.log)|*.log";
    // Counts from 1, so 2 preselects "Log (*.log)".
    request.filterIndex = 2;
    request.fileName = "C:\\Logs\\old.log";
    // The path is mapped both ways: C:\Logs\old.log is offered as /Logs/old.log under the
    // temporary drive, and the chosen new.log comes back with drive letter and backslashes.
    EXPECT_EQ(saveFileDialog(request), QString("C:\\Logs\\new.log"));
    EXPECT_EQ(filters, QStringList({"All Files (*)", "Log (*.log)"}));
    EXPECT_EQ(selectedFilter, "Log (*.log)");
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first(), world.driveC() + "/Logs/old.log");
    EXPECT_FALSE(confirmsOverwrite);
}

TEST_F(RealFileDialog, OverwritePromptFlagAsksBeforeOverwriting)
{
    bool confirmsOverwrite = false;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        static_cast<QDialog*>(dialog)->reject();
    });
    DialogRequest request;
    // This bit turns on Qt's overwrite confirmation; the test above leaves flags at their default
    // and expects none.
    request.flags = 0x2;
    EXPECT_EQ(saveFileDialog(request), std::nullopt);
    EXPECT_TRUE(confirmsOverwrite);
}

TEST_F(RealFileDialog, ANameWithoutWindowsFormIsRefusedWithACriticalMessage)
{
    QString refusal;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The second watch is set up inside the first callback, after accept(). The file dialog is
    // still on the call stack then, so the watch is ready before saveFileDialog() goes on to show
    // its refusal.
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        // Here the backslash is part of the file name. In a Windows path it would read as a
        // separator, so a\b.log cannot be expressed there.
        dialog->selectFile(world.driveC() + "/a\\b.log");
        static_cast<QDialog*>(dialog)->accept();
        // The refusal is a real message box too, as no handler is installed.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            refusal = box->text();
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Escape);
        });
    });
    // A refused name gives the caller the same result as a cancel; only the message tells them
    // apart.
    EXPECT_EQ(saveFileDialog(DialogRequest{}), std::nullopt);
    EXPECT_TRUE(refusal.contains("backslash")) << refusal.toStdString();
    EXPECT_EQ(icon, QMessageBox::Critical);
}

}  // namespace
