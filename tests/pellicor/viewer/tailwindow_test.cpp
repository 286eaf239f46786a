// The tail window: its first load, its panels, its progress, its failures.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <sys/stat.h>

#include "pellicor/viewer/modtarvik.h"
#include "pellicorfixture.h"
#include "platform/ui/twips.h"

using pellicor::viewer::TailPane;

namespace {

// Each line is the prefix, a number padded with zeros to six digits, and CRLF. With the default
// prefix a line up to number 999999 takes 5 + 6 + 2 = 13 bytes, and the byte offsets worked out in
// the tests depend on that fixed width.
QByteArray numbered(int count, const QByteArray& prefix = "line ")
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += prefix + QByteArray::number(i).rightJustified(6, '0') + "\r\n";
    return text;
}

// Turns a file's bytes into the text expected from the view, which ends its lines with LF alone
// where the files use CRLF.
QString shown(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

class TailWindowTest : public PellicorTest {};

}  // namespace

TEST_F(TailWindowTest, TheFirstLoadShowsTheEndOfTheFileAndWhenFollowingBegan)
{
    const QByteArray content = numbered(7000);  // 7000 lines of 13 bytes: 91000 bytes
    TempWorld::writeFile(local("app.log"), content);
    frmTarvik* window = open(local("app.log"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), windows(local("app.log")));
    // 5 % is 4550 bytes; the 1024-byte steps stop at 86016: 4984 bytes shown.
    EXPECT_EQ(text(window), shown(content.mid(86016)));
    // Two blanks stand before the number: one belongs to the sentence, the other takes the place
    // of the sign, as in sizeText.
    EXPECT_EQ(panel(window, 1), QStringLiteral("app.log is  91000 bytes."));
    EXPECT_TRUE(panel(window, 2).startsWith(QStringLiteral("Monitor Started On: "))) << panel(window, 2).toStdString();
    EXPECT_EQ(window->pane()->lstLog->toolTip(), panel(window, 2));
    EXPECT_EQ(window->pane()->pollInterval(), Poll);
    EXPECT_TRUE(window->pane()->Poller->isActive());
    EXPECT_EQ(state().Monitors.count(), 1);

    // The first tick rewrites the panels even though nothing changed.
    ASSERT_TRUE(waitFor([&] { return panel(window, 2).startsWith(QStringLiteral("Last Modified: ")); }));
    // The four blanks at the end tell the tick's text from that of the first load, so this can be
    // compared only after panel 2 has changed.
    EXPECT_EQ(panel(window, 1), QStringLiteral("app.log is  91000 bytes.    "));
    EXPECT_EQ(text(window), shown(content.mid(86016)));
}

TEST_F(TailWindowTest, AWholeLoadShowsTheFileAndAnEmptyFileShowsNothing)
{
    const QByteArray content = numbered(7000);
    TempWorld::writeFile(local("all.log"), content);
    // With false the load does not skip to the end: the same 91000 bytes that were cut in the test
    // above appear in full.
    frmTarvik* whole = open(local("all.log"), false);
    EXPECT_EQ(text(whole), shown(content));

    TempWorld::writeFile(local("empty.log"), {});
    frmTarvik* empty = open(local("empty.log"));
    EXPECT_EQ(text(empty), QString());
    EXPECT_EQ(panel(empty, 1), QStringLiteral("empty.log is  0 bytes."));
}

TEST_F(TailWindowTest, TheIntervalOfTheWindowsCreatorIsKept)
{
    TempWorld::writeFile(local("a.log"), "a\r\n");
    // The window is built step by step instead of through open(), because its own interval has to
    // be set after Form_Load and before Main runs.
    auto* window = new frmTarvik(windows(local("a.log")));
    ASSERT_TRUE(window->Form_Load());
    frame->addTailWindow(window);
    window->pane()->setOwnPollInterval(1234);
    window->show();
    window->Main(true);
    EXPECT_EQ(window->pane()->pollInterval(), 1234);
    // The timer is checked as well, since the pane's stored interval alone would not show that the
    // timer took it over.
    EXPECT_EQ(window->pane()->Poller->interval(), 1234);
}

TEST_F(TailWindowTest, ProgressShowsPercentAndABarScaledToTheWindow)
{
    TempWorld::writeFile(local("a.log"), "a");
    frmTarvik* window = open(local("a.log"));
    // Set after open(), because resizing a window overwrites this shared scale. The bar's length
    // is current / total * 138, rounded: 5 of 100 gives 6.9 and so 7 characters, 1 of 200 gives
    // 0.69 and so 1.
    state().ProgressScale = 138;
    const struct {
        qint64 current;
        qint64 total;
        QString panel;
    } cases[] = {
        {5, 100, QStringLiteral("5.00% ") + QString(7, QLatin1Char('|'))},
        {1, 200, QStringLiteral(".50% ") + QString(1, QLatin1Char('|'))},
        {1, 1000, QStringLiteral(".10% ")},  // less than one bar character
        {100, 100, QStringLiteral("100.00% ") + QString(138, QLatin1Char('|'))},
        // Above the total: the percentage stops at 100, the bar does not.
        {150, 100, QStringLiteral("100.00% ") + QString(207, QLatin1Char('|'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        window->pane()->ShowProgress(c.current, c.total);
        EXPECT_EQ(panel(window, 1), c.panel);
    }

    // The window resized last sets the scale: 0.0125 of its width from 11000 twips, else 0.0085.
    using platform::ui::toPixelsX;
    using platform::ui::toTwipsX;
    window->showNormal();
    // The extra pixel makes up for rounding between twips and pixels, and the width is read back
    // because the scale comes from the pane's real width. The scale jumps at the limit: 11000
    // twips would give 137.5 with one factor and 93.5 with the other.
    window->pane()->resize(toPixelsX(11000) + 1, 200);
    const int wide = toTwipsX(window->pane()->width());
    EXPECT_DOUBLE_EQ(state().ProgressScale, wide * 0.0125);
    window->pane()->resize(toPixelsX(11000) - 1, 200);
    const int narrow = toTwipsX(window->pane()->width());
    // If rounding left the pane at the limit or above it, the smaller factor would be the wrong
    // expectation, so the test stops here.
    ASSERT_LT(narrow, 11000);
    EXPECT_DOUBLE_EQ(state().ProgressScale, narrow * 0.0085);
}

TEST_F(TailWindowTest, AFileThatCannotBeOpenedDisablesTheWindow)
{
    const QString fifo = local("pipe");
    // Nobody writes to this pipe. An ordinary blocking open for reading would wait for a writer,
    // and the test would hang instead of getting a reason.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {local("missing.log"), QStringLiteral("No such file or directory")},
        {fifo, QStringLiteral("Not a regular file (a pipe, device or socket)")},
        {world.root(), QStringLiteral("Is a directory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString name = windows(c.path);
        // The box comes up while open() is still running, so its text and answer have to be
        // scripted beforehand.
        dialogs.message(QStringLiteral("Can't position ") + name + QStringLiteral("\r\n") + c.reason +
                            QStringLiteral("\r\nPolling from this Pellicor will be disabled"),
                        platform::ui::msg::OK, name, platform::ui::msg::Critical);
        frmTarvik* window = open(c.path);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), name + QStringLiteral(" (DISABLED)"));
        EXPECT_FALSE(window->pane()->Poller->isActive());
        EXPECT_TRUE(window->pane()->isDisabled());
        // Unlike a file lost later on, a file that never opened leaves the view itself enabled, on
        // white, although the pane is disabled.
        EXPECT_EQ(window->pane()->lstLog->backColor(), QColor(255, 255, 255));
        EXPECT_TRUE(window->pane()->lstLog->isEnabled());
        EXPECT_EQ(panel(window, 2), QStringLiteral("Polling stopped: ") + c.reason);
        EXPECT_EQ(text(window), QString());
    }
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(TailWindowTest, AFileThatCannotBeLookedAtAnyMoreDisablesTheWindowAndItsView)
{
    QDir().mkpath(local("logs"));
    TempWorld::writeFile(local("logs/a.log"), "first\r\n");
    frmTarvik* window = open(local("logs/a.log"));
    // Once the first tick has gone through, the file has been looked at successfully, so the
    // failure below belongs to polling and not to the first load.
    ASSERT_TRUE(waitFor([&] { return panel(window, 2).startsWith(QStringLiteral("Last Modified")); }));
    // The folder becomes a file: the path can no longer be looked at.
    QFile::remove(local("logs/a.log"));
    // rmdir takes only an empty folder, hence the file goes first. No events are processed before
    // the waitFor below, so no tick can find the folder merely missing, which would be another
    // error than 20.
    QDir().rmdir(local("logs"));
    TempWorld::writeFile(local("logs"), "now a file");
    dialogs.message(QStringLiteral("Can't access a.log error: 20\r\nNot a directory\r\n"
                                   "Polling from this Pellicor will be disabled."),
                    platform::ui::msg::OK, windows(local("logs/a.log")), platform::ui::msg::Critical);
    ASSERT_TRUE(waitFor([&] { return window->pane()->isDisabled(); }));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" (DISABLED)")));
    EXPECT_FALSE(window->pane()->lstLog->isEnabled());
    EXPECT_FALSE(window->pane()->Poller->isActive());
    // The text read before the failure stays in the view.
    EXPECT_EQ(text(window), QStringLiteral("first\n"));
}

TEST_F(TailWindowTest, AWindowClosedDuringItsFirstLoadSaysNothingAndLeavesTheRegistry)
{
    TempWorld::writeFile(local("big.log"), numbered(30000));  // more than one slice of the load
    // Queued before open(), so it runs when the load first lets the event loop turn, with the
    // window already listed in the frame.
    QTimer::singleShot(0, frame.get(), [this] {
        for (frmTarvik* window : frame->tailWindows())
            window->close();
    });
    open(local("big.log"), false);
    // The registry must be empty as soon as open() returns, while the frame may drop the window a
    // little later, through the event loop.
    EXPECT_EQ(state().Monitors.count(), 0);
    EXPECT_TRUE(waitFor([&] { return frame->tailWindows().isEmpty(); }));
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(TailWindowTest, StatusTextsWriteSizesWithABlankForThePlusSign)
{
    EXPECT_EQ(modTarvik::sizeText(0), QStringLiteral(" 0"));
    // The cast comes before the shift because 5 << 30 does not fit into a 32-bit int.
    EXPECT_EQ(modTarvik::sizeText(qint64(5) << 30), QStringLiteral(" 5368709120"));
    EXPECT_EQ(modTarvik::sizeText(-3), QStringLiteral("-3"));
    // 21:05:07 covers the change to a 12-hour clock; the hour is padded to two digits, the day of
    // the month is not.
    const QDateTime time(QDate(2008, 3, 4), QTime(21, 5, 7));
    EXPECT_EQ(modTarvik::panelTime(time), QStringLiteral("Tuesday, Mar 4 2008 09:05:07 PM"));
}

TEST_F(TailWindowTest, ARightClickOnTheViewOpensItsPopupMenu)
{
    TempWorld::writeFile(local("a.log"), "a\r\n");
    frmTarvik* window = open(local("a.log"));
    QWidget* view = window->pane()->lstLog->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 10), view->mapToGlobal(QPoint(20, 10)));
    QCoreApplication::sendEvent(view, &click);
    // sendEvent returns only when the handler is done, so the menu has to open without blocking
    // there, or close() would never be reached.
    ASSERT_TRUE(waitFor([&] { return window->RightClick->isVisible(); }));
    window->RightClick->close();
}

TEST_F(TailWindowTest, EveryStatusPanelShowsItsWholeTextAtTheWindowsSize)
{
    TempWorld::writeFile(local("application.log"), "x\r\n");
    frmTarvik* window = open(local("application.log"));
    ASSERT_TRUE(window);
    // As the window is made: its first texts, then those of the first tick.
    for (const char* second : {"Monitor Started On: ", "Last Modified: "}) {
        SCOPED_TRACE(second);
        // The order of the two texts matters: the first one lasts only until the first tick
        // replaces it.
        ASSERT_TRUE(waitFor([&] { return panel(window, 2).startsWith(QString::fromLatin1(second)); }));
        // Lets pending layout work finish before any geometry is read.
        QCoreApplication::processEvents();
        const TailPane* pane = window->pane();
        const platform::ui::StatusBar* bar = pane->StatusBar1;
        for (int number = 1; number <= 2; ++number) {
            SCOPED_TRACE(number);
            const QLabel* label = bar->panelLabel(number);
            // Trimmed because the blanks that a tick puts at the end of panel 1 may be cut off
            // without loss.
            const QString text = label->text().trimmed();
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(text))
                << text.toStdString();
            EXPECT_TRUE(bar->rect().contains(label->geometry())) << text.toStdString();
        }
        // The whole bar is inside the window, below the view.
        EXPECT_TRUE(pane->rect().contains(bar->geometry()));
        EXPECT_LE(pane->lstLog->geometry().bottom(), bar->geometry().top());
    }
}
