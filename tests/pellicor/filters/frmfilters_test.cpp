// The filter editor beside its tail window: opening, Add, Delete, the time
// fields with their up-downs, the date pickers, the refused line breaks, and
// the one list of rows that the editor and the window share.
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

#include "pellicor/filters/core/filterrows.h"
#include "pellicor/filters/frmfilters.h"
#include "pellicor/filters/recorder/recording.h"
#include "pellicor/localzone.h"
#include "pellicor/viewer/pellicorfixture.h"
#include "platform/core/quote.h"
#include "platform/core/regional.h"
#include "platform/ui/twips.h"
#include "platform/ui/updown.h"

using namespace pellicor::filters;
using pellicor::viewer::TailPane;
namespace msg = platform::ui::msg;

namespace {

const QString Caption = QStringLiteral("Real Time Filter Editor");

class FilterEditorTest : public PellicorTest {
protected:
    FilterEditorTest()
    {
        TempWorld::writeFile(log, {});
        window = open(log);
    }

    TailPane* pane() const { return window->pane(); }
    FilterRows& rows() const { return pane()->filterRows(); }

    // Edit Filters on the window.
    frmFilters* edit()
    {
        pane()->mnuFilters_Click();
        return pane()->filterEditor();
    }

    static FilterRow saved(const QString& filter, const QString& command = QStringLiteral("notify"))
    {
        FilterRow made;
        made.filterString = filter;
        made.commandString = command;
        made.scheduleStart = QDateTime::currentDateTime().addDays(-1);
        made.scheduleEnd = QDateTime::currentDateTime().addDays(1);
        return made;
    }

    // Replaces a box's text as the user does: select all, type.
    static void retype(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    static void clickRow(frmFilters* editor, int row)
    {
        QTreeView* list = editor->ListView1;
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    static QVariant cell(frmFilters* editor, int row, int column, int role = Qt::DisplayRole)
    {
        const QAbstractItemModel* model = editor->ListView1->model();
        return model->data(model->index(row, column), role);
    }

    QString log = local(QStringLiteral("app.log"));
    frmTarvik* window = nullptr;
};

}  // namespace

TEST_F(FilterEditorTest, OpensOnceWithEmptyInputsAndTheDaysSchedule)
{
    ASSERT_TRUE(window);
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(pane()->FilterFormLoaded);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), Caption);
    EXPECT_EQ(editor->filtersFrame->title(), pane()->strFileName());
    EXPECT_EQ(editor->ListView1->model()->rowCount(), 0);
    // No rows: the scroll bar has no position to move to.
    EXPECT_EQ(editor->VScroll1->minimum(), editor->VScroll1->maximum());
    EXPECT_FALSE(editor->cmdAdd->isEnabled());
    EXPECT_FALSE(editor->cmdDelete->isEnabled());
    EXPECT_EQ(editor->focusWidget(), editor->txtFilter);
    for (QDateEdit* picker : editor->dtpSched)
        EXPECT_EQ(picker->date(), QDate::currentDate());
    const QStringList starts = {editor->txtStart[0]->text(), editor->txtStart[1]->text(), editor->txtStart[2]->text()};
    const QStringList ends = {editor->txtEnd[0]->text(), editor->txtEnd[1]->text(), editor->txtEnd[2]->text()};
    EXPECT_EQ(starts, (QStringList{"00", "00", "00"}));
    EXPECT_EQ(ends, (QStringList{"23", "59", "59"}));
    EXPECT_EQ(editor->ListView1->model()->headerData(3, Qt::Horizontal), QStringLiteral("Schedule End"));
    // The list and the frames wear the background of the window's view.
    const QColor view = pane()->lstLog->backColor();
    EXPECT_EQ(editor->ListView1->palette().color(QPalette::Base), view);
    EXPECT_EQ(editor->frmSched->palette().color(QPalette::Window), view);
    EXPECT_EQ(editor->palette().color(QPalette::Window), view);

    // A second Edit Filters brings the same editor forward.
    EXPECT_EQ(edit(), editor);

    // Close clears the window's flag; the next Edit Filters opens a new editor.
    QPointer<frmFilters> first(editor);
    QTest::mouseClick(editor->cmdClose, Qt::LeftButton);
    EXPECT_FALSE(pane()->FilterFormLoaded);
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
    frmFilters* second = edit();
    ASSERT_TRUE(second);
    EXPECT_TRUE(pane()->FilterFormLoaded);
}

TEST_F(FilterEditorTest, AddPutsARowFromTheInputsIntoTheWindowsFilters)
{
    ASSERT_TRUE(window);
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);

    // Add needs both a filter string and a command.
    QTest::keyClicks(editor->txtFilter, QStringLiteral("disk full"));
    EXPECT_FALSE(editor->cmdAdd->isEnabled());
    QTest::keyClicks(editor->txtCommand, QStringLiteral("notify --line %%"));
    EXPECT_TRUE(editor->cmdAdd->isEnabled());
    QTest::keyClicks(editor->txtSubChar, QStringLiteral("%%"));
    QTest::mouseClick(editor->cmdAdd, Qt::LeftButton);

    const QDate today = QDate::currentDate();
    ASSERT_EQ(rows().size(), 1);
    const FilterRow& added = rows().at(0);
    EXPECT_EQ(added.filterString, QStringLiteral("disk full"));
    EXPECT_EQ(added.commandString, QStringLiteral("notify --line %%"));
    EXPECT_EQ(added.subCharacters, QStringLiteral("%%"));
    EXPECT_EQ(added.scheduleStart, QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(added.scheduleEnd, QDateTime(today, QTime(23, 59, 59)));
    // Midnight is written as the date alone.
    EXPECT_EQ(added.text(ScheduleStartColumn), platform::regional::generalDate(QDateTime(today, QTime(0, 0))));
    EXPECT_FALSE(added.text(ScheduleStartColumn).contains(QLatin1Char(':')));
    for (int column : {CountColumn, LastUpdatedColumn, CommandStatusColumn})
        EXPECT_EQ(added.text(column), QString()) << column;
    // The editor shows the window's row.
    EXPECT_EQ(cell(editor, 0, 0).toString(), QStringLiteral("disk full"));
    EXPECT_EQ(cell(editor, 0, ScheduleEndColumn).toString(), added.text(ScheduleEndColumn));

    // The inputs start again; Add waits for new text.
    EXPECT_EQ(editor->txtFilter->text(), QString());
    EXPECT_EQ(editor->txtCommand->text(), QString());
    EXPECT_EQ(editor->txtSubChar->text(), QString());
    EXPECT_FALSE(editor->cmdAdd->isEnabled());
    EXPECT_FALSE(editor->cmdDelete->isEnabled());
    EXPECT_EQ(editor->focusWidget(), editor->txtFilter);
    EXPECT_EQ(editor->VScroll1->maximum(), 1);

    // Another schedule: the start hour one up on its up-down, the end date a
    // day later on its picker.
    QTest::mouseClick(editor->upStart[0]->upButton(), Qt::LeftButton);
    EXPECT_EQ(editor->txtStart[0]->text(), QStringLiteral("1"));
    editor->dtpSched[1]->setFocus();
    editor->dtpSched[1]->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(editor->dtpSched[1], Qt::Key_Up);
    EXPECT_EQ(editor->dtpSched[1]->date(), today.addDays(1));
    QTest::keyClicks(editor->txtFilter, QStringLiteral("ERROR"));
    QTest::keyClicks(editor->txtCommand, QStringLiteral("page"));
    QTest::mouseClick(editor->cmdAdd, Qt::LeftButton);
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows().at(1).scheduleStart, QDateTime(today, QTime(1, 0)));
    EXPECT_EQ(rows().at(1).scheduleEnd, QDateTime(today.addDays(1), QTime(23, 59, 59)));
    // The reset puts the start hour back as the single digit 0.
    EXPECT_EQ(editor->txtStart[0]->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->dtpSched[1]->date(), today);

    // A filter string that an earlier row has: that earlier row is left selected.
    QTest::keyClicks(editor->txtFilter, QStringLiteral("disk full"));
    QTest::keyClicks(editor->txtCommand, QStringLiteral("other"));
    QTest::mouseClick(editor->cmdAdd, Qt::LeftButton);
    ASSERT_EQ(rows().size(), 3);
    EXPECT_EQ(editor->ListView1->currentIndex().row(), 0);
    EXPECT_EQ(editor->VScroll1->maximum(), 3);
}

TEST_F(FilterEditorTest, TimeFieldsTakeDigitsWithinTheirRange)
{
    ASSERT_TRUE(window);
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);
    const struct {
        const char* name;
        bool end;    // the end family, else the start
        int field;   // 0 hour, 1 minute, 2 second
        QString typed;
        QString shown;
    } cases[] = {
        {"a minute of 75 is cut back to 7", false, 1, "75", "7"},
        {"an hour of 24 is cut back to 2", true, 0, "24", "2"},
        {"an hour of 23 stays", false, 0, "23", "23"},
        {"letters are swallowed", true, 2, "4x-5 ", "45"},
        {"a second of 60 is cut back to 6", false, 2, "60", "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* field = (c.end ? editor->txtEnd : editor->txtStart)[c.field];
        platform::ui::UpDown* up = (c.end ? editor->upEnd : editor->upStart)[c.field];
        retype(field, c.typed);
        EXPECT_EQ(field->text(), c.shown);
        // The up-down follows the field, and the field the up-down.
        EXPECT_EQ(up->value(), c.shown.toInt());
        QTest::mouseClick(up->downButton(), Qt::LeftButton);
        EXPECT_EQ(field->text(), QString::number(c.shown.toInt() - 1));
    }

    // Backspace works; leaving a field writes two digits, or leaves it empty.
    QLineEdit* minute = editor->txtEnd[1];
    retype(minute, QStringLiteral("5"));
    QTest::keyClick(minute, Qt::Key_Backspace);
    EXPECT_EQ(minute->text(), QString());
    QTest::keyClicks(minute, QStringLiteral("5"));
    editor->txtCommand->setFocus();
    EXPECT_EQ(minute->text(), QStringLiteral("05"));
    EXPECT_EQ(editor->upEnd[1]->value(), 5);
    retype(editor->txtStart[2], QString());
    editor->txtFilter->setFocus();
    EXPECT_EQ(editor->txtStart[2]->text(), QString());
    // The up-down cannot step beyond its range.
    editor->upStart[0]->setValue(23);
    QTest::mouseClick(editor->upStart[0]->upButton(), Qt::LeftButton);
    EXPECT_EQ(editor->txtStart[0]->text(), QStringLiteral("23"));
}

TEST_F(FilterEditorTest, AnEmptyTimeFieldMakesAddFailWithoutAddingARow)
{
    ASSERT_TRUE(window);
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);
    retype(editor->txtEnd[2], QString());
    QTest::keyClicks(editor->txtFilter, QStringLiteral("ERROR"));
    QTest::keyClicks(editor->txtCommand, QStringLiteral("page"));
    dialogs.message(QStringLiteral("frmFilters.cmdAdd_Click(): "), msg::OK, Caption, msg::Critical);
    QTest::mouseClick(editor->cmdAdd, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(rows().size(), 0);
    EXPECT_EQ(editor->ListView1->model()->rowCount(), 0);
    // The inputs are kept for the user to mend.
    EXPECT_EQ(editor->txtFilter->text(), QStringLiteral("ERROR"));
}

TEST_F(FilterEditorTest, LineBreaksAreRefusedInEveryBox)
{
    ASSERT_TRUE(window);
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);
    for (QLineEdit* box : {editor->txtFilter, editor->txtCommand, editor->txtSubChar}) {
        SCOPED_TRACE(box->toolTip().toStdString());
        retype(box, QStringLiteral("ab"));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        QApplication::clipboard()->setText(QStringLiteral("x\r\nFilter=injected\nCommand=evil"));
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_FALSE(box->text().contains(QLatin1Char('\n')));
        EXPECT_FALSE(box->text().contains(QLatin1Char('\r')));
    }
    // A line break that reached a box all the same is refused by Add.
    editor->txtFilter->setText(QStringLiteral("ERROR"));
    editor->txtCommand->setText(QStringLiteral("page\r\nFilter=injected"));
    ASSERT_TRUE(editor->cmdAdd->isEnabled());
    dialogs.message(QStringLiteral("frmFilters.cmdAdd_Click(): "), msg::OK, Caption, msg::Critical);
    QTest::mouseClick(editor->cmdAdd, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(rows().size(), 0);
}

TEST_F(FilterEditorTest, DeleteAsksAndRemovesTheRowLastClickedFromBothLists)
{
    ASSERT_TRUE(window);
    // Rows as the configuration reader makes them; one without a filter string.
    rows().append(saved(QStringLiteral("alpha"), QStringLiteral("run-a")));
    rows().append(saved(QStringLiteral("beta"), QStringLiteral("run-b")));
    rows().append(saved(QString(), QStringLiteral("inert")));
    rows().append(saved(QStringLiteral("gamma"), QStringLiteral("run-c")));
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->ListView1->model()->rowCount(), 4);
    EXPECT_EQ(editor->VScroll1->minimum(), 1);
    EXPECT_EQ(editor->VScroll1->maximum(), 4);

    // A row without a filter string does not enable Delete.
    clickRow(editor, 2);
    EXPECT_FALSE(editor->cmdDelete->isEnabled());

    clickRow(editor, 1);
    EXPECT_TRUE(editor->cmdDelete->isEnabled());
    EXPECT_EQ(editor->VScroll1->value(), 2);
    EXPECT_EQ(editor->StatusBar1->panelText(1), QStringLiteral("Updated: "));

    // The scroll bar moves the selection but Delete keeps the row clicked.
    editor->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    editor->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(editor->ListView1->currentIndex().row(), 3);
    EXPECT_TRUE(editor->cmdDelete->isEnabled());

    const FilterRow beta = rows().at(1);
    const QString crlf = QStringLiteral("\r\n");
    const QString question = QStringLiteral("Are you sure you want to remove this") + crlf +
                             QStringLiteral("filter from the real time monitor?") + crlf + crlf +
                             QStringLiteral("FILTER:") + crlf + QStringLiteral("   beta") + crlf + crlf +
                             QStringLiteral("COMMAND:") + crlf + QStringLiteral("   run-b") + crlf + crlf +
                             QStringLiteral("START:") + crlf + QStringLiteral("   ") +
                             beta.text(ScheduleStartColumn) + crlf + crlf + QStringLiteral("END:") + crlf +
                             QStringLiteral("   ") + beta.text(ScheduleEndColumn) + crlf + crlf + crlf;
    dialogs.message(question, msg::No, Caption, msg::YesNo | msg::Question);
    QTest::mouseClick(editor->cmdDelete, Qt::LeftButton);
    EXPECT_EQ(rows().size(), 4);

    dialogs.message(question, msg::Yes, Caption, msg::YesNo | msg::Question);
    QTest::mouseClick(editor->cmdDelete, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(rows().size(), 3);
    EXPECT_EQ(rows().at(0).filterString, QStringLiteral("alpha"));
    EXPECT_EQ(rows().at(1).filterString, QString());
    EXPECT_EQ(rows().at(2).filterString, QStringLiteral("gamma"));
    EXPECT_EQ(editor->ListView1->model()->rowCount(), 3);
    EXPECT_EQ(cell(editor, 2, 0).toString(), QStringLiteral("gamma"));
    EXPECT_EQ(editor->VScroll1->maximum(), 3);
    EXPECT_FALSE(editor->cmdDelete->isEnabled());
}

// A row read from a file may hold a filter and a command of a megabyte each:
// the list and the Delete question quote their starts, so that they are laid
// out at once.
TEST_F(FilterEditorTest, AHugeFilterAndCommandAreQuotedBounded)
{
    ASSERT_TRUE(window);
    const QString filter = QStringLiteral("head") + QString(1 << 20, QLatin1Char('f'));
    const QString command = QStringLiteral("run") + QString(1 << 20, QLatin1Char('c'));
    rows().append(saved(filter, command));
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);
    EXPECT_EQ(cell(editor, 0, FilterStringColumn).toString(), platform::text::quoteLine(filter));
    EXPECT_EQ(cell(editor, 0, CommandStringColumn).toString(), platform::text::quoteLine(command));
    clickRow(editor, 0);
    ASSERT_TRUE(editor->cmdDelete->isEnabled());
    dialogs.message(QStringLiteral("FILTER:\r\n   ") + platform::text::quoteLine(filter) +
                        QStringLiteral("\r\n\r\nCOMMAND:\r\n   ") + platform::text::quoteLine(command) +
                        QStringLiteral("\r\n"),
                    msg::No, Caption, msg::YesNo | msg::Question);
    QTest::mouseClick(editor->cmdDelete, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_LT(dialogs.asked().at(0).text.size(), 4 * platform::text::QuoteLimit);
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(FilterEditorTest, TheEditorShowsTheFiltersAtWorkRowForRow)
{
    ASSERT_TRUE(window);
    Recording recording(local(QStringLiteral("record.jsonl")));
    rows().append(saved(QStringLiteral("good"), recording.command() + QStringLiteral(" ok")));
    rows().append(saved(QStringLiteral("bad"), local(QStringLiteral("no-such-program"))));
    rows().append(saved(QStringLiteral("never"), recording.command() + QStringLiteral(" never")));
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);
    // No pass has looked at the rows: no image.
    EXPECT_FALSE(cell(editor, 0, 0, Qt::DecorationRole).isValid());

    write(log, {QStringLiteral("append:") + hex("good bad\r\n")});
    ASSERT_TRUE(recording.waitFor(1));
    ASSERT_TRUE(waitFor([&] {
        return cell(editor, 0, CommandStatusColumn).toString() == StartedText &&
               rows().at(1).status == RowStatus::Failed;
    }));
    // Row i of the editor is row i of the window, run-time columns included.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < ColumnCount; ++column) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(row).arg(column).toStdString());
            EXPECT_EQ(cell(editor, row, column).toString(), rows().at(row).text(column));
        }
    }
    EXPECT_EQ(cell(editor, 0, CountColumn).toString(), QStringLiteral("1"));
    EXPECT_EQ(cell(editor, 2, CommandStatusColumn).toString(), WaitingText);
    // The images: a tick, a warning, a clock; only the failed status is bold dark red.
    EXPECT_EQ(cell(editor, 0, 0, FilterRows::ImageRole).toInt(), int(RowImage::Tick));
    EXPECT_EQ(cell(editor, 1, 0, FilterRows::ImageRole).toInt(), int(RowImage::Warning));
    EXPECT_EQ(cell(editor, 2, 0, FilterRows::ImageRole).toInt(), int(RowImage::Clock));
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(cell(editor, row, 0, Qt::DecorationRole).isValid()) << row;
    EXPECT_TRUE(cell(editor, 1, CommandStatusColumn, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(cell(editor, 1, CommandStatusColumn, Qt::ForegroundRole).value<QColor>(), QColor(192, 0, 0));
    EXPECT_FALSE(cell(editor, 0, CommandStatusColumn, Qt::FontRole).isValid());
    EXPECT_FALSE(cell(editor, 1, 0, Qt::FontRole).isValid());

    // A click on a row shows its last look and its status.
    clickRow(editor, 1);
    EXPECT_EQ(editor->StatusBar1->panelText(1),
              QStringLiteral("Updated: ") + rows().at(1).text(LastUpdatedColumn));
    EXPECT_EQ(editor->StatusBar1->panelText(2), rows().at(1).text(CommandStatusColumn));
    // A focus on an input empties them and disables Delete.
    editor->txtCommand->setFocus();
    EXPECT_EQ(editor->StatusBar1->panelText(1), QString());
    EXPECT_FALSE(editor->cmdDelete->isEnabled());

    // Rows that another part of the program gives the window show at once.
    rows().append(saved(QStringLiteral("late")));
    EXPECT_EQ(editor->ListView1->model()->rowCount(), 4);
    EXPECT_EQ(editor->VScroll1->maximum(), 4);
}

TEST_F(FilterEditorTest, ClosingTheTailWindowClosesItsEditor)
{
    ASSERT_TRUE(window);
    QPointer<frmFilters> editor(edit());
    ASSERT_TRUE(editor);
    window->close();
    ASSERT_TRUE(waitFor([&] { return editor.isNull(); }));
}

TEST_F(FilterEditorTest, TheListFillsTheRoomBelowTheInputs)
{
    ASSERT_TRUE(window);
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);
    using platform::ui::toPixelsX;
    using platform::ui::toPixelsY;
    editor->resize(toPixelsX(12000), toPixelsY(9000));
    const QRect frame = editor->filtersFrame->geometry();
    const QRect list = editor->ListView1->geometry();
    EXPECT_EQ(list.left(), frame.left());
    EXPECT_GT(list.top(), frame.bottom());
    EXPECT_NEAR(list.right() + 1 + editor->VScroll1->width(), editor->width() - toPixelsX(240), 2);
    EXPECT_EQ(editor->VScroll1->geometry().top(), list.top());
    EXPECT_EQ(editor->VScroll1->height(), list.height());
    EXPECT_GT(list.height(), toPixelsY(9000 - 3555 - 875) - 3);

    // Too small for the list: it keeps the last size it could take.
    editor->resize(toPixelsX(12000), toPixelsY(3000));
    EXPECT_EQ(editor->ListView1->height(), list.height());
}

TEST_F(FilterEditorTest, AScheduleTimeThatTheLocalClockSkipsMakesAddFailWithoutAddingARow)
{
    // Clocks in this zone go from 2:00 to 3:00 on 29 March 2026.
    const LocalZone zone("Europe/Berlin");
    ASSERT_EQ(LocalZone::offsetAt(QDate(2026, 1, 15), QTime(12, 0)), 3600) << "the zone's rules are not installed";
    ASSERT_TRUE(window);
    frmFilters* editor = edit();
    ASSERT_TRUE(editor);
    const QDate day(2026, 3, 29);
    for (const char* field : {"start", "end"}) {
        SCOPED_TRACE(field);
        const bool start = QByteArray(field) == "start";
        const auto& fields = start ? editor->txtStart : editor->txtEnd;
        editor->dtpSched[start ? 0 : 1]->setDate(day);
        retype(fields[0], QStringLiteral("2"));
        retype(fields[1], QStringLiteral("30"));
        retype(fields[2], QStringLiteral("0"));
        QTest::keyClicks(editor->txtFilter, QStringLiteral("ERROR"));
        QTest::keyClicks(editor->txtCommand, QStringLiteral("page"));
        dialogs.message(QStringLiteral("frmFilters.cmdAdd_Click(): Type mismatch: the %1 time is no moment of the "
                                       "local time")
                            .arg(QString::fromLatin1(field)),
                        msg::OK, Caption, msg::Critical);
        QTest::mouseClick(editor->cmdAdd, Qt::LeftButton);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(rows().size(), 0);
        // Mended to the first moment after the gap, the row is added.
        retype(fields[0], QStringLiteral("3"));
        retype(fields[1], QStringLiteral("0"));
        QTest::mouseClick(editor->cmdAdd, Qt::LeftButton);
        ASSERT_EQ(rows().size(), 1);
        EXPECT_EQ(start ? rows().at(0).scheduleStart : rows().at(0).scheduleEnd, QDateTime(day, QTime(3, 0)));
        rows().clear();
    }
}
