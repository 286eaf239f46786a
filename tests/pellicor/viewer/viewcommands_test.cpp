// The commands of a tail window's view: Polling Interval, Copy Text, Edit
// File, Background, Foreground, Font, the keys of the view and the clicks
// that lead to the filters.
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextCharFormat>

#include "common/processrecorder.h"
#include "pellicor/filters/frmfilters.h"
#include "pellicor/viewer/frmfind.h"
#include "pellicor/viewer/sditarvik.h"
#include "pellicorfixture.h"
#include "platform/ui/wincolor.h"

namespace msg = platform::ui::msg;
using platform::process::Kind;
using platform::process::Request;
using platform::process::Started;
using pellicor::viewer::TailPane;

namespace {

// Gives the tests a window on a small file and a recorder for the processes that the commands
// start. In the view's text "alpha" takes positions 0 to 4, "bravo" 6 to 10 and "charlie" 12 to
// 18, each followed by a single character for the line end. The offsets passed to select() rest on
// this layout.
class ViewCommandsTest : public PellicorTest {
protected:
    // A window showing "alpha\nbravo\ncharlie\n".
    frmTarvik* opened()
    {
        TempWorld::writeFile(local("a.log"), "alpha\r\nbravo\r\ncharlie\r\n");
        frmTarvik* window = open(local("a.log"));
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // do not compile in a function that returns a pointer. After a failure here the test goes
        // on with whatever the view shows.
        EXPECT_TRUE(waitFor([&] { return text(window) == QStringLiteral("alpha\nbravo\ncharlie\n"); }));
        return window;
    }

    // Positions count characters of the view's text, where a line end is one character and not the
    // two bytes of the file. A length of 0 only places the caret.
    static void select(frmTarvik* window, int start, int length)
    {
        window->pane()->lstLog->setSelStart(start);
        window->pane()->lstLog->setSelLength(length);
    }

    // As a member it is in place before a test opens its window, and it keeps the requests of the
    // whole test in order, so the indexes used below count from the test's start.
    ProcessRecorder processes;
};

}  // namespace

// A bad entry does not leave the old interval alone: it brings up an error box and sets 1500. Text
// that is no number gives error 13, a number too big for 32 bits error 6, and one that fits but
// lies outside 0 to 65535 error 380. Cancelling and an empty field change nothing.
TEST_F(ViewCommandsTest, PollingIntervalTakesANumberFrom0To65535)
{
    frmTarvik* window = opened();
    TailPane* pane = window->pane();
    const struct {
        const char* why;
        std::optional<QString> typed;  // no value: cancelled
        int interval;                  // afterwards
        QString panel2;                // afterwards; empty: not written
        QString error;                 // the box's text; empty: none
    } cases[] = {
        {"cancelled", std::nullopt, Poll, {}, {}},
        {"an empty field", QString(), Poll, {}, {}},
        {"the offered text", QStringLiteral(" %1").arg(Poll), Poll,
         QStringLiteral("New Polling Interval =  %1 mSecs.").arg(Poll), {}},
        {"a new interval", QStringLiteral("2000"), 2000, QStringLiteral("New Polling Interval = 2000 mSecs."), {}},
        {"letters", QStringLiteral("fast"), 1500, {}, QStringLiteral("Error 13: (fast)\r\n")},
        {"a negative number", QStringLiteral("-5"), 1500, {}, QStringLiteral("Error 380: (-5)\r\n")},
        {"beyond the timer", QStringLiteral("70000"), 1500, {}, QStringLiteral("Error 380: (70000)\r\n")},
        {"beyond 32 bits", QStringLiteral("99999999999"), 1500, {}, QStringLiteral("Error 6: (99999999999)\r\n")},
        {"a fraction", QStringLiteral("250.5"), 250, QStringLiteral("New Polling Interval = 250.5 mSecs."), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from the same interval and a marker text in panel 2, so a case that
        // must change nothing can be told from one that writes the same values again.
        pane->setOwnPollInterval(Poll);
        pane->StatusBar1->setPanelText(2, QStringLiteral("before"));
        // The answer is scripted before the command is triggered, because the command asks while
        // trigger() is still running. An error box, where one is expected, is queued after it in
        // the order in which the two appear.
        dialogs.input(QStringLiteral("Enter the new polling interval in mSecs (Ex: 1000 = 1 Sec): "), c.typed);
        if (!c.error.isEmpty())
            dialogs.message(c.error, msg::OK, frame->windowTitle(), msg::Critical);
        window->pane()->mnuPollInterval->trigger();
        EXPECT_EQ(dialogs.pending(), 0);
        // Searched from the end, because in the error cases the last request is the message box
        // and the input box stands before it.
        const auto asked = std::find_if(dialogs.asked().crbegin(), dialogs.asked().crend(),
                                        [](const auto& request) { return request.kind == DialogScript::Kind::Input; });
        EXPECT_EQ(asked->title, QStringLiteral("a.log"));
        // The offered number has a blank in front in place of a sign. Accepting it as it stands
        // puts that blank into panel 2 too, which is why the third case expects two blanks after
        // the equals sign.
        EXPECT_EQ(asked->defaultText, QStringLiteral(" %1").arg(Poll));
        EXPECT_EQ(pane->pollInterval(), c.interval);
        EXPECT_TRUE(pane->Poller->isActive());
        // Panel 2 repeats the text as typed, not the interval in use: 250.5 is shown although the
        // timer gets 250.
        EXPECT_EQ(pane->StatusBar1->panelText(2), c.panel2.isEmpty() ? QStringLiteral("before") : c.panel2);
    }

    // 0: accepted, and the window stops looking at its file.
    dialogs.input(QStringLiteral("polling interval"), QStringLiteral("0"));
    window->pane()->mnuPollInterval->trigger();
    EXPECT_EQ(pane->StatusBar1->panelText(2), QStringLiteral("New Polling Interval = 0 mSecs."));
    EXPECT_FALSE(pane->Poller->isActive());
    write(local("a.log"), {QStringLiteral("append:") + hex("delta\r\n")});
    // That nothing happens can only be shown by waiting: five intervals would have been time
    // enough for a running timer to pick up the new line.
    QTest::qWait(5 * Poll);
    EXPECT_EQ(text(window), QStringLiteral("alpha\nbravo\ncharlie\n"));
    // A new interval follows it again; the others' intervals stay.
    TempWorld::writeFile(local("b.log"), "b\r\n");
    // Opened before the interval is changed again, so that a change reaching beyond its own window
    // would show up in this one.
    frmTarvik* other = open(local("b.log"));
    dialogs.input(QStringLiteral("polling interval"), QStringLiteral("30"));
    window->pane()->mnuPollInterval->trigger();
    // "delta" was written while polling stood still, so the new interval must also catch up on
    // what was missed.
    ASSERT_TRUE(waitFor([&] { return text(window).endsWith(QStringLiteral("delta\n")); }));
    EXPECT_EQ(other->pane()->pollInterval(), Poll);
    EXPECT_EQ(state().PollInterval, Poll);
}

// The same error as in the docked window, but the box carries the title of the free window where
// the test above expects the frame's. The fallback to 1500 holds here as well.
TEST_F(ViewCommandsTest, TheFreeStandingWindowTitlesItsIntervalErrorItself)
{
    frmTarvik* window = opened();
    window->mnuDetach->trigger();
    // Has to stop the test on failure, since first() on an empty list is not allowed.
    ASSERT_EQ(SDITarvik::windows().size(), 1);
    SDITarvik* free = SDITarvik::windows().first();
    dialogs.input(QStringLiteral("polling interval"), QStringLiteral("x"));
    dialogs.message(QStringLiteral("Error 13: (x)\r\n"), msg::OK, free->windowTitle(), msg::Critical);
    free->pane()->mnuPollInterval->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(free->pane()->pollInterval(), 1500);
    EXPECT_TRUE(free->pane()->Poller->isActive());
}

TEST_F(ViewCommandsTest, CopyTextPutsTheSelectionOnTheClipboard)
{
    frmTarvik* window = opened();
    // Marker texts for the clipboard and panel 1: without them a copy of nothing could not be told
    // from no copy at all.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window->pane()->StatusBar1->setPanelText(1, QStringLiteral("panel"));

    window->pane()->mnuCopy->trigger();  // nothing selected: nothing changes
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(panel(window, 1), QStringLiteral("panel"));

    // Positions 2 to 9 are "pha", the line end and "brav". The line end counts as one character,
    // which makes the 8 in the panel.
    select(window, 2, 8);
    window->pane()->mnuCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pha\nbrav"));
    EXPECT_EQ(panel(window, 1), QStringLiteral("Copied 8 characters."));
}

// A line longer than a row of the view is laid out in rows one under the
// other, and is still one line to everything that reads the view: Select
// All and Copy give the file's text, Find matches a word that runs over a
// row's edge, and "Found at line" counts the file's lines.
TEST_F(ViewCommandsTest, ALongLineIsOneLineToCopyFindAndLineNumbers)
{
    const QString path = local("long.log");
    // The file is opened empty and filled afterwards, because a first load may show only the end
    // of a file, while the test needs all of the text in the view.
    TempWorld::writeFile(path, {});
    frmTarvik* window = open(path);
    ASSERT_TRUE(window);
    platform::ui::LogView* view = window->pane()->lstLog;
    // Asked of the view instead of written down, so the word stays on the edge if the length of a
    // row changes.
    const qint64 row = view->lines().rowLength();
    // 3,000 characters; the word stands over the edge of the first row.
    const QByteArray longLine = QByteArray(row - 2, 'a') + "WORD" + QByteArray(3000 - row - 2, 'b');
    ASSERT_EQ(longLine.size(), 3000);
    write(path, {QStringLiteral("append:") + hex("first\r\n" + longLine + "\r\nafter WORD\r\n")});
    const QString expected = QStringLiteral("first\n") + QString::fromLatin1(longLine) + QStringLiteral("\nafter WORD\n");
    ASSERT_TRUE(waitFor([&] { return text(window) == expected; }));

    // Two rows on screen for the long line.
    const qint64 lineStart = expected.indexOf(QLatin1Char('a'));
    // The character at lineStart + row is the first of the second row, so it must stand exactly
    // one row height below the start of the line and at the same left edge.
    EXPECT_EQ(view->cursorRect(lineStart + row).y(), view->cursorRect(lineStart).y() + view->cursorRect(lineStart).height());
    EXPECT_EQ(view->cursorRect(lineStart + row).x(), view->cursorRect(lineStart).x());

    // Ctrl+A, then Copy Text, then Ctrl+C.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window->pane()->mnuCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    // Reset so that the text found next must come from Ctrl+C and not from the menu command before
    // it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    // Find, from the top: the word over the row's edge, then the next one.
    view->setSelStart(0);
    window->pane()->mnuFind->trigger();
    // A QPointer becomes null if the dialog is destroyed, so the check that follows cannot look at
    // a dead object.
    QPointer<frmFind> find = window->pane()->findDialog();
    ASSERT_TRUE(find);
    // Typed in small letters on purpose: the search finds "WORD" without regard to case.
    find->txtFind->setText(QStringLiteral("word"));
    QTest::keyClick(find->txtFind, Qt::Key_Return);
    EXPECT_EQ(view->selStart(), lineStart + row - 2);
    EXPECT_EQ(view->selText(), QStringLiteral("WORD"));
    EXPECT_EQ(panel(window, 2), QStringLiteral("Found at line: 1"));
    QTest::keyClick(find->txtFind, Qt::Key_Return);
    EXPECT_EQ(view->selStart(), expected.lastIndexOf(QStringLiteral("WORD")));
    // Were the rows counted instead, the second row of the long line would push this number to 3.
    EXPECT_EQ(panel(window, 2), QStringLiteral("Found at line: 2"));
}

TEST_F(ViewCommandsTest, EditFileOpensTheFileAndFallsBackToTheTextEditor)
{
    frmTarvik* window = opened();
    const QString path = local("a.log");

    // The desktop's opener takes it.
    window->pane()->mnuEditFile->trigger();
    // One request only: when the opener reports success, the text editor is not tried.
    ASSERT_EQ(processes.requests().size(), 1);
    EXPECT_EQ(processes.requests().at(0).kind, Kind::Opener);
    EXPECT_EQ(processes.requests().at(0).arguments, QStringList{path});

    // No opener: the text editor, given the path as one argument.
    processes.answerWith([](const Request& request) {
        // The opener is refused while any other kind of start succeeds, which forces the command
        // on to its second choice.
        return request.kind == Kind::Opener ? Started{false, -1, QStringLiteral("no opener")} : Started{true, 1, {}};
    });
    window->pane()->mnuEditFile->trigger();
    // Three in all: the one from the first part, then the refused opener and the editor. The
    // editor's request is therefore at index 2.
    ASSERT_EQ(processes.requests().size(), 3);
    EXPECT_EQ(processes.requests().at(2).kind, Kind::Program);
    EXPECT_EQ(processes.requests().at(2).arguments, QStringList{path});
    EXPECT_TRUE(dialogs.asked().isEmpty());

    // Neither starts: the box says why.
    processes.answerWith([](const Request&) { return Started{false, -1, QStringLiteral("cannot start")}; });
    dialogs.message(QStringLiteral("Can't edit:\r\n") + windows(path) + QStringLiteral("\r\n\r\n"), msg::OK,
                    window->windowTitle(), msg::Critical);
    window->pane()->mnuEditFile->trigger();
    EXPECT_EQ(dialogs.pending(), 0);

    // A file that is gone: nothing is started and nothing shown.
    QFile::remove(path);
    // Counted afresh, because the failed attempt above has added requests of its own.
    const qsizetype before = processes.requests().size();
    window->pane()->mnuEditFile->trigger();
    EXPECT_EQ(processes.requests().size(), before);
}

TEST_F(ViewCommandsTest, BackgroundColoursTheViewAndTheMenus)
{
    frmTarvik* window = opened();
    TailPane* pane = window->pane();
    // The menu bar belongs to the frame and not to the tail window, so the window is made the
    // active one before the frame's colours are checked.
    frame->mdiArea->setActiveSubWindow(window);
    const QColor before = pane->lstLog->backColor();

    // No value stands for a cancelled dialog. The request is recorded even so, which lets the test
    // see that the present background was the colour offered.
    dialogs.color(QString(), std::nullopt);
    window->pane()->mnuBackground->trigger();
    EXPECT_EQ(pane->lstLog->backColor(), before);
    EXPECT_EQ(dialogs.asked().last().color, before);
    EXPECT_EQ(dialogs.asked().last().flags, 3);

    dialogs.color(QString(), QColor(0, 64, 0));
    window->pane()->mnuBackground->trigger();
    EXPECT_EQ(pane->lstLog->backColor(), QColor(0, 64, 0));
    EXPECT_EQ(frame->menuBar()->palette().color(QPalette::Window), QColor(0, 64, 0));

    // An open filter editor takes the new colour at once.
    window->pane()->mnuFilters->trigger();
    // The editor has to be open before the next colour is chosen, as the test is about an editor
    // that is already on screen.
    ASSERT_TRUE(pane->filterEditor());
    dialogs.color(QString(), QColor(64, 0, 0));
    window->pane()->mnuBackground->trigger();
    EXPECT_EQ(pane->filterEditor()->palette().color(QPalette::Window), QColor(64, 0, 0));
    // The frame inside the editor is checked on its own, since a child with a palette of its own
    // would not follow its parent.
    EXPECT_EQ(pane->filterEditor()->filtersFrame->palette().color(QPalette::Window), QColor(64, 0, 0));
}

TEST_F(ViewCommandsTest, ForegroundRecoloursTheWholeTextAndWhatIsAppended)
{
    frmTarvik* window = opened();
    TailPane* pane = window->pane();
    platform::ui::LogView* view = pane->lstLog;

    // A selection of two colours has no colour to offer: nothing happens.
    select(window, 0, 3);
    view->setSelColor(QColor(255, 0, 0));
    // Positions 1 to 6 take in the red "lp" and five characters in the old colour, so the
    // selection has no single colour.
    select(window, 1, 6);
    window->pane()->mnuForeground->trigger();
    EXPECT_TRUE(dialogs.asked().isEmpty());

    // One colour: offered, then the whole text takes the chosen one; the caret
    // goes back to where the selection began.
    select(window, 0, 2);
    dialogs.color(QString(), QColor(0, 0, 200));
    window->pane()->mnuForeground->trigger();
    EXPECT_EQ(dialogs.asked().last().color, QColor(255, 0, 0));
    EXPECT_EQ(view->selStart(), 0);
    EXPECT_EQ(view->selLength(), 0);
    // Selecting everything lets selFormats() show whether the text is in one piece: a single
    // format means that the red letters were recoloured too.
    select(window, 0, view->textLength());
    EXPECT_EQ(view->selFormats().size(), 1);
    EXPECT_EQ(view->selColor(), QColor(0, 0, 200));
    // The pane keeps the colour in its converted form, and the appended line below has to come out
    // in the same colour.
    EXPECT_EQ(pane->mSelColor, platform::ui::toWinColor(QColor(0, 0, 200)));

    // Cancelled: nothing changes.
    select(window, 8, 0);
    dialogs.color(QString(), std::nullopt);
    window->pane()->mnuForeground->trigger();
    EXPECT_EQ(pane->mSelColor, platform::ui::toWinColor(QColor(0, 0, 200)));

    write(local("a.log"), {QStringLiteral("append:") + hex("delta\r\n")});
    ASSERT_TRUE(waitFor([&] { return text(window).endsWith(QStringLiteral("delta\n")); }));
    // Third character from the end: the "t" of "delta", well inside the appended text.
    select(window, view->textLength() - 3, 1);
    EXPECT_EQ(view->selColor(), QColor(0, 0, 200));
}

TEST_F(ViewCommandsTest, FontGivesTheWholeTextTheChosenFontAndKeepsAWholeSize)
{
    frmTarvik* window = opened();
    TailPane* pane = window->pane();
    platform::ui::LogView* view = pane->lstLog;
    // Halves go to the even number: 10.5 is kept as 10 and 11.5 as 12, where rounding up would
    // give 11 for the first. Only the size kept in the pane is whole; the text gets the size that
    // was chosen.
    const struct {
        double chosen;
        int kept;
    } sizes[] = {{10.5, 10}, {11.5, 12}, {14, 14}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.chosen);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(s.chosen);
        font.setBold(true);
        font.setItalic(true);
        font.setUnderline(true);
        select(window, 6, 5);
        dialogs.font(QString(), font);
        window->pane()->mnuFont->trigger();
        // The command changes the whole text, but the caret returns to where the selection began,
        // with nothing selected.
        EXPECT_EQ(view->selStart(), 6);
        EXPECT_EQ(view->selLength(), 0);
        EXPECT_EQ(pane->mSelFontSize, s.kept);
        select(window, 0, view->textLength());
        EXPECT_EQ(view->selFormats().size(), 1);
        EXPECT_DOUBLE_EQ(view->selFontSize(), s.chosen);
        EXPECT_TRUE(view->selBold() && view->selItalic() && view->selUnderline());
    }
    EXPECT_EQ(pane->mSelFontName, QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(pane->mSelBold && pane->mSelItalic && pane->mSelUnderline);
    EXPECT_FALSE(pane->mSelStrikeThru);
    // The dialog offers the format of appended text.
    const QFont offered = dialogs.asked().last().font;
    EXPECT_EQ(offered.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(offered.bold() && offered.underline());
    EXPECT_EQ(dialogs.asked().last().flags, 3);

    dialogs.font(QString(), std::nullopt);
    window->pane()->mnuFont->trigger();
    EXPECT_EQ(pane->mSelFontSize, 14);
}

TEST_F(ViewCommandsTest, TheChildsViewTakesOnlyItsSelectionCopyAndFindKeys)
{
    frmTarvik* window = opened();
    platform::ui::LogView* view = window->pane()->lstLog;
    view->setFocus();
    select(window, 0, 0);
    const QString shown = text(window);
    // The caret stands at 0, so a key that typed, deleted or moved it would change the text or
    // selStart.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } discarded[] = {{Qt::Key_Delete, {}}, {Qt::Key_Backspace, {}}, {Qt::Key_Return, {}}, {Qt::Key_End, {}},
                     {Qt::Key_PageDown, {}}, {Qt::Key_X, {}}, {Qt::Key_V, Qt::ControlModifier},
                     {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_End, Qt::ControlModifier}};
    for (const auto& d : discarded) {
        SCOPED_TRACE(QKeySequence(d.key | d.modifiers).toString().toStdString());
        QTest::keyClick(view, d.key, d.modifiers);
        EXPECT_EQ(text(window), shown);
        EXPECT_EQ(view->selStart(), 0);
    }
    // Shift with an arrow key still extends the selection, by one character for each press, so two
    // presses give "al".
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view->selText(), QStringLiteral("al"));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selLength(), view->textLength());

    // Ctrl+F, also with Shift, opens the window's one find dialog.
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QPointer<frmFind> find = window->pane()->findDialog();
    ASSERT_TRUE(find);
    EXPECT_TRUE(window->pane()->FindFormLoaded);
    // Pressed again, and then asked for from the menu, the command must bring back the same dialog
    // and not create a second one.
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window->pane()->findDialog(), find);
    window->pane()->mnuFind->trigger();
    EXPECT_EQ(window->pane()->findDialog(), find);
    EXPECT_EQ(QApplication::topLevelWidgets().count(find.data()), 1);
}

TEST_F(ViewCommandsTest, AClickOnAFilterHitOrOnTheActivityPanelLeadsToTheFilters)
{
    frmTarvik* window = opened();
    TailPane* pane = window->pane();
    platform::ui::LogView* view = pane->lstLog;
    // "bravo" marked as the filters mark a hit.
    select(window, 6, 5);
    view->setSelColor(QColor(255, 0, 0));
    view->setSelBold(true);
    view->setSelItalic(true);
    view->setSelUnderline(true);
    // Counts how often the Filters command is triggered, which is how both the view and the panel
    // lead to the editor.
    QSignalSpy editFilters(window->pane()->mnuFilters, &QAction::triggered);
    pane->StatusBar1->setPanelVisible(3, true);

    // What counts is whether the whole selection is marked as a hit. Positions 4 to 7 hold "a", a
    // line end and "br", so they are mixed and lead nowhere; 7 and 8 lie entirely inside "bravo".
    const struct {
        const char* why;
        int start;
        int length;
        bool leads;
    } clicks[] = {
        {"plain text", 2, 0, false},
        {"a selection over a hit and plain text", 4, 4, false},
        {"inside the hit", 8, 0, true},
        {"a selection inside the hit", 7, 2, true},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.why);
        editFilters.clear();
        // Shown again each time, because a click that leads to the filters hides panel 3.
        pane->StatusBar1->setPanelVisible(3, true);
        select(window, c.start, c.length);
        pane->lstLog_Click();
        EXPECT_EQ(editFilters.size(), c.leads ? 1 : 0);
        EXPECT_EQ(pane->StatusBar1->panelVisible(3), !c.leads);
    }

    // The filter editor is open now.
    EXPECT_TRUE(pane->FilterFormLoaded);
    ASSERT_TRUE(pane->filterEditor());
    EXPECT_TRUE(pane->filterEditor()->isVisible());

    // A real click inside the hit.
    editFilters.clear();
    // The character after the first line end is the "b" of "bravo"; ten pixels to the right of it
    // the click lands inside the word.
    const QRect hit = view->cursorRect(view->text().indexOf(QLatin1Char('\n')) + 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, hit.center() + QPoint(10, 0));
    ASSERT_TRUE(waitFor([&] { return editFilters.size() == 1; }));

    // Panels: only a visible panel 3 leads on.
    editFilters.clear();
    pane->StatusBar1_PanelClick(1);
    pane->StatusBar1_PanelClick(2);
    pane->StatusBar1_PanelClick(3);  // hidden by now
    EXPECT_EQ(editFilters.size(), 0);
    pane->StatusBar1->setPanelVisible(3, true);
    // A real click on the label, where the calls above went straight to the handler, so the way
    // from the status bar to the pane is tested too.
    QTest::mouseClick(pane->StatusBar1->panelLabel(3), Qt::LeftButton);
    EXPECT_EQ(editFilters.size(), 1);
    EXPECT_FALSE(pane->StatusBar1->panelVisible(3));

    // Reprocess Filters shows while text is selected.
    select(window, 0, 3);
    // Visibility follows the selection itself: it changes with select() alone, with no click or
    // menu opened in between.
    EXPECT_TRUE(window->pane()->mnuReprocess->isVisible());
    select(window, 3, 0);
    EXPECT_FALSE(window->pane()->mnuReprocess->isVisible());
}
