// The frame's configuration file: Save and Get Configuration through the
// dialogs, what a file written by hand makes, and the failures of a reading.
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fulldisk.h"
#include "pellicor/localzone.h"
#include "pellicor/viewer/sditarvik.h"
#include "pellicorfixture.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

namespace msg = platform::ui::msg;
using pellicor::filters::FilterRow;
using pellicor::viewer::TailPane;

namespace {

// Drives the frame as a user would: a test queues the answers for the coming dialogs, triggers a
// menu action or calls the frame, then checks the windows, the dialogs shown and the bytes on
// disk. The answers must be queued before the action, because the trigger runs the whole save or
// reading before it returns. A log's text can arrive later than that, so tests wait for it before
// comparing. Files are written and read by their local path, while dialogs, captions and
// configuration lines carry the Windows form, so paths go through windows() on their way there.
class PcrFileTest : public PellicorTest {
protected:
    // Saves through File > Save Configuration into a file of the world; the
    // box that the writing shows, when one is expected.
    void save(const QString& localPath, const QString& failure = {})
    {
        // The answers are queued in the order in which the dialogs come up: the file dialog first,
        // then the box that reports the failed writing.
        dialogs.saveFile(QStringLiteral("Save Configuration: "), windows(localPath));
        // An empty failure expects no box. That also holds when nothing is written for want of
        // windows, so a caller who needs to know that a file was made has to look at the file or
        // the status bar.
        if (!failure.isEmpty())
            dialogs.message(failure, msg::OK, frame->windowTitle(), msg::Critical);
        frame->mnuSaveConfig->trigger();
        // An answer still pending means that an expected dialog never came up.
        EXPECT_EQ(dialogs.pending(), 0);
    }

    // Reads a file through File > Get Configuration, saving nothing first;
    // the box that the reading shows, when one is expected.
    void parse(const QString& localPath, const QString& failure = {})
    {
        // The save question comes up only while a window is registered. The count has to be taken
        // before the trigger, since the reading replaces the registered windows. Answering No
        // leads straight to the open dialog.
        if (state().Monitors.count() > 0)
            dialogs.message(QStringLiteral("Save Current Configuration?"), msg::No);
        dialogs.openFile(QStringLiteral("Select a Configuration to open: "), windows(localPath));
        if (!failure.isEmpty())
            dialogs.message(failure, msg::OK, frame->windowTitle(), msg::Critical);
        // Unlike save(), this leaves the check of pending() to the caller.
        frame->mnuGetConfig->trigger();
    }

    // Waits until every registered window has shown text.
    bool allLoaded()
    {
        // With no registered window this is true at once. A window on an empty log, or one that
        // was never started, shows no text and would hold the wait until it gives up, so the logs
        // of the callers have content.
        return waitFor([&] {
            for (const frmTarvik* window : state().Monitors.windows())
                if (text(window).isEmpty())
                    return false;
            return true;
        });
    }

    // The file without its third line (the time of saving).
    static QByteArray withoutSavingTime(QByteArray bytes)
    {
        // Splitting at the line feed alone leaves each carriage return on its line, so the join
        // gives back the same bytes less the one line. Two saves may carry different times, which
        // would spoil a comparison of whole files.
        QList<QByteArray> lines = bytes.split('\n');
        EXPECT_TRUE(lines.value(2).startsWith("#saved on: "));
        lines.removeAt(2);
        return lines.join('\n');
    }

    // The braces fill FilterRow by position. Swapping two of its strings or its two times would
    // still compile and put the values in each other's place.
    static FilterRow row(const QString& filter, const QString& command, const QDateTime& start, const QDateTime& end,
                         const QString& subCharacters)
    {
        return FilterRow{filter, command, start, end, subCharacters};
    }

    // The names in their Windows form and in the order of the registry, so that a comparison with
    // a list checks the order of the windows too.
    QStringList registeredFiles()
    {
        QStringList files;
        for (const frmTarvik* window : state().Monitors.windows())
            files.append(window->pane()->strFileName());
        return files;
    }
};

}  // namespace

// A round trip: the windows are saved, replaced by what the file makes, and saved again. A setting
// given here that the writing or the reading loses shows up as a failed check or as a difference
// between the two files.
TEST_F(PcrFileTest, SavingLoadingAndSavingAgainGivesTheSameFile)
{
    TempWorld::writeFile(local("a.log"), "alpha\r\n");
    TempWorld::writeFile(local("b.log"), "bravo\r\n");
    frmTarvik* a = open(local("a.log"));
    frmTarvik* b = open(local("b.log"));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(allLoaded());

    // Window a: its own interval, colours, font, place, and two filters, one
    // of which has found something (what it found is not kept).
    TailPane* pane = a->pane();
    pane->setOwnPollInterval(5000);
    // Written to the file as BackColor=3153936. Red is the low byte and blue the high one: 0x30 *
    // 65536 + 0x20 * 256 + 0x10. In the same order 0x0000FF below is pure red and is written as
    // ForeColor=255.
    pane->lstLog->setBackColor(QColor(0x10, 0x20, 0x30));
    pane->mSelColor = 0x0000FF;
    pane->mSelFontName = QStringLiteral("DejaVu Sans Mono");
    pane->mSelFontSize = 12;
    pane->mSelBold = true;
    pane->mSelItalic = true;
    a->showNormal();
    platform::ui::setTwipsGeometry(a, 300, 150, 6000, 3000);
    // The single-digit day, hour, minute and second show the file's form of a time: the month is
    // padded to two digits and the rest is not, so this start becomes "03/7/2026 9:5:0".
    pane->filterRows().append(row(QStringLiteral("no such text"), QStringLiteral("notify \"%%\""),
                                  QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0)),
                                  QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), QStringLiteral("%%")));
    // The filter text itself holds an equals sign, so a line has to be split at its first one
    // alone. The empty command and substitution characters have to come back empty.
    pane->filterRows().append(row(QStringLiteral("a=b"), QString(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                  QDateTime(QDate(2027, 1, 1), QTime(0, 0)), QString()));
    // Gives the first row a count of 3, so that the count of 0 after the load shows that it was
    // not carried over.
    pane->filterRows().setActivity(0, 3, QDateTime::currentDateTime(), pellicor::filters::RowStatus::Started);
    // Minimised is state 1. As b is the second window, its "WindowState=1" is the last setting
    // before the closing line of the file.
    b->showMinimized();
    frame->setBackColor(0x808080);

    // A free-standing window takes no part.
    a->mnuSpawn->trigger();
    ASSERT_EQ(SDITarvik::windows().size(), 1);

    save(local("setup.pcr"));
    const QByteArray first = TempWorld::readFile(local("setup.pcr"));
    const QString firstText = QString::fromUtf8(first);
    EXPECT_EQ(frame->StatusBar1->panelText(1), QStringLiteral("Saved ") + windows(local("setup.pcr")));
    // Each piece contains its line ends, so the lines within it must follow one another in this
    // order with nothing between them. The last piece runs from the state of window b to the
    // closing line, which names the file in capitals.
    for (const QString& line :
         {QStringLiteral("MDI BackColor=8421504\r\n"), QStringLiteral("\r\nMonitor=") + windows(local("a.log")),
          QStringLiteral("\r\nPoll=5000\r\nBackColor=3153936\r\nForeColor=255\r\nFont=DejaVu Sans Mono\r\n"
                         "FontSize=12\r\nFontBold=True\r\nFontItalic=True\r\n"),
          QStringLiteral("Filter=no such text\r\nCommand=notify \"%%\"\r\nSub Char=%%\r\nStart=03/7/2026 9:5:0\r\n"
                         "End=12/31/2026 23:59:59\r\n"),
          QStringLiteral("\r\nWindowState=1\r\n\r\n[") + windows(local("setup.pcr")).toUpper() +
              QStringLiteral("]\r\n\r\n")}) {
        EXPECT_TRUE(firstText.contains(line)) << line.toStdString() << "\n" << firstText.toStdString();
    }
    // Three windows are open on two files, and the free-standing one must not add a third entry.
    EXPECT_EQ(firstText.count(QStringLiteral("Monitor=")), 2);

    // Get Configuration: not saved now; the file's windows replace the open ones.
    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::No, QStringLiteral("Pellicor"),
                    msg::YesNoCancel | msg::Question);
    // The answers are queued here rather than through parse(), since this test also checks the
    // title and the buttons of the save question.
    dialogs.openFile(QStringLiteral("Select a Configuration to open: "), windows(local("setup.pcr")));
    frame->mnuGetConfig->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(state().Monitors.count(), 2);
    frmTarvik* loaded = windowOf(local("a.log"));
    ASSERT_TRUE(loaded);
    // Only the addresses are compared. The reading has replaced the window behind a, so that
    // pointer must not be followed from here on.
    EXPECT_NE(loaded, a);
    // The window exists as soon as the trigger returns, but its text is loaded afterwards. The
    // pane shows the file's "\r\n" as "\n".
    ASSERT_TRUE(waitFor([&] { return text(loaded) == QStringLiteral("alpha\n"); }));
    EXPECT_EQ(loaded->pane()->pollInterval(), 5000);
    EXPECT_EQ(loaded->pane()->lstLog->selFontName(), QStringLiteral("DejaVu Sans Mono"));
    ASSERT_EQ(loaded->pane()->filterRows().size(), 2);
    EXPECT_EQ(loaded->pane()->filterRows().at(0).count, 0);  // what it found is not kept
    EXPECT_EQ(loaded->pane()->filterRows().at(0).commandString, QStringLiteral("notify \"%%\""));
    EXPECT_TRUE(windowOf(local("b.log"))->isMinimized());
    EXPECT_EQ(SDITarvik::windows().size(), 1);  // the free-standing window stays

    save(local("setup.pcr"));
    // Everything but the time of saving must agree byte for byte, including the settings that have
    // no check of their own above.
    EXPECT_EQ(withoutSavingTime(TempWorld::readFile(local("setup.pcr"))), withoutSavingTime(first));
}

TEST_F(PcrFileTest, AFileWrittenByHandMakesItsWindowsAndFilters)
{
    // Each log holds its own name as its text, so the text of a window tells which file it was
    // loaded from.
    for (const char* name : {"one.log", "two.log", "three.log", "open.log"})
        TempWorld::writeFile(local(QString::fromLatin1(name)), QByteArray(name) + "\r\n");
    frmTarvik* before = open(local("open.log"));
    ASSERT_TRUE(before);
    // A QPointer turns null when its object is destroyed, so the closing of the window can be
    // checked without touching a deleted object.
    QPointer<frmTarvik> closedByTheReading(before);
    TempWorld::writeFile(local("spawned.log"), "spawned\r\n");
    // Detaching turns the registered window into a free-standing one. The reading must then leave
    // it open, and a later save must not list it.
    open(local("spawned.log"))->mnuDetach->trigger();
    ASSERT_EQ(SDITarvik::windows().size(), 1);

    // The three windows differ in how far they are described: the first has a full set of lines,
    // the second a poll of 0, the third no state. The "%%" passes through arg() unchanged, because
    // arg() replaces numbered places such as %1.
    const QString file = QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\r\n"
                                        "# written by hand: keys in any case, blanks around lines\r\n"
                                        "MDI BackColor=8421504\r\n"
                                        "\r\n"
                                        "monitor=%1\r\n"
                                        "POLL=40\r\n"
                                        "  backcolor=-2147483633  \r\n"  // the system's button face
                                        "ForeColor=255\r\n"
                                        "FontBold=true\r\n"
                                        "FontItalic=0\r\n"
                                        "Height=3000\r\nWidth=6000\r\nTop=150\r\nLeft=300\r\n"
                                        "WindowState=0\r\n"
                                        "Filter=  first filter  \r\n"
                                        "Command=notify %%\r\n"
                                        "Sub Char=%%\r\n"
                                        "Start=01/1/2026 0:0:0\r\n"
                                        "End=12/31/2026 23:59:59\r\n"
                                        "Filter=second\r\n"
                                        "Command=beep\r\n"
                                        "Monitor=%2\r\n"
                                        "Poll=0\r\n"
                                        "WindowState=0\r\n"
                                        "Filter=third\r\n"
                                        "Sub Char= \r\n"
                                        "Monitor=%3\r\n"  // never shown and started
                                        "Filter=fourth\r\n"
                                        "Unknown=ignored\r\n"
                                        "[C:\\HAND.PCR]\r\n")
                             .arg(windows(local("one.log")), windows(local("two.log")), windows(local("three.log")));
    TempWorld::writeFile(local("hand.pcr"), file.toUtf8());
    parse(local("hand.pcr"));
    EXPECT_EQ(dialogs.pending(), 0);
    // The unknown key, the odd case of the keys and the blanks around a line must all pass without
    // a box.
    EXPECT_EQ(dialogs.asked().size(), 2);  // the save question and the open dialog: no failure

    // An object given to deleteLater() lives until the event loop handles its deletion. Sending
    // these events by hand makes the closed window go now, so that the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closedByTheReading);
    EXPECT_EQ(frame->BackColor(), 0x808080u);
    // The registered windows stand in the order of their "Monitor=" lines, and the one open before
    // is gone.
    EXPECT_EQ(registeredFiles(),
              (QStringList{windows(local("one.log")), windows(local("two.log")), windows(local("three.log"))}));
    ASSERT_EQ(SDITarvik::windows().size(), 1);
    EXPECT_TRUE(SDITarvik::windows().first()->isVisible());

    frmTarvik* one = windowOf(local("one.log"));
    frmTarvik* two = windowOf(local("two.log"));
    frmTarvik* three = windowOf(local("three.log"));
    // Both texts are awaited, because the text of the second window is compared below without a
    // wait of its own. allLoaded() would not do here: the window of three.log never shows text.
    ASSERT_TRUE(waitFor([&] { return text(one) == QStringLiteral("one.log\n") && !text(two).isEmpty(); }));
    EXPECT_EQ(one->pane()->pollInterval(), 40);
    EXPECT_TRUE(one->pane()->Poller->isActive());
    // The file's -2147483633 is 0x8000000F as a signed 32-bit number. The top bit marks a system
    // colour and the rest, 15, is its index, so it must not be taken for a plain colour.
    EXPECT_EQ(one->pane()->lstLog->backColor(), platform::ui::systemColor(15));
    EXPECT_EQ(one->pane()->mSelColor, 255u);
    // A switch may be a word in any case or a number: "true" sets bold although saving writes
    // "True", and 0 clears italic.
    EXPECT_TRUE(one->pane()->mSelBold);
    EXPECT_FALSE(one->pane()->mSelItalic);
    // Places and sizes in the file are in twips, 1440 to the inch. At 96 dots to the inch a pixel
    // is 15 twips, so 6000 is 400 pixels and 300 is 20, with nothing lost to rounding.
    EXPECT_EQ(platform::ui::twipsGeometry(one).width, 6000);
    EXPECT_EQ(platform::ui::twipsGeometry(one).left, 300);
    const QList<FilterRow>& rows = one->pane()->filterRows().rows();
    ASSERT_EQ(rows.size(), 2);
    // The blanks around the value are dropped, while the one between the two words stays.
    EXPECT_EQ(rows[0].filterString, QStringLiteral("first filter"));
    EXPECT_EQ(rows[0].commandString, QStringLiteral("notify %%"));
    EXPECT_EQ(rows[0].subCharacters, QStringLiteral("%%"));
    EXPECT_EQ(rows[0].scheduleStart, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(rows[0].scheduleEnd, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(rows[1].filterString, QStringLiteral("second"));
    EXPECT_EQ(rows[1].commandString, QStringLiteral("beep"));
    // Without "Start=" the row keeps an invalid time, which is how a missing schedule is told from
    // a real one.
    EXPECT_FALSE(rows[1].scheduleStart.isValid());

    // A poll of 0: the file is shown once and not looked at again.
    EXPECT_EQ(text(two), QStringLiteral("two.log\n"));
    EXPECT_FALSE(two->pane()->Poller->isActive());
    ASSERT_EQ(two->pane()->filterRows().size(), 1);
    // The value is a single blank in the file, which is trimmed to nothing.
    EXPECT_EQ(two->pane()->filterRows().at(0).subCharacters, QString());

    // Without "WindowState=" a window is made and registered but never started.
    EXPECT_TRUE(text(three).isEmpty());
    EXPECT_FALSE(three->pane()->Poller->isActive());
    ASSERT_EQ(three->pane()->filterRows().size(), 1);

    // A row without a schedule is written without one, and reads back the same.
    save(local("again.pcr"));
    const QString again = QString::fromUtf8(TempWorld::readFile(local("again.pcr")));
    // The piece runs from the row's filter to the empty line that closes the row, so a "Start=" or
    // "End=" written for an invalid time would break the match.
    EXPECT_TRUE(again.contains(QStringLiteral("Filter=second\r\nCommand=beep\r\nSub Char=\r\n\r\n")))
        << again.toStdString();
    EXPECT_FALSE(again.contains(windows(local("spawned.log"))));
}

// The bad line mostly comes after lines that are valid and already describe a window. The reading
// has to undo what those lines made and keep the windows that were open.
TEST_F(PcrFileTest, AFileThatFailsLeavesTheOpenWindowsAsTheyWere)
{
    TempWorld::writeFile(local("open.log"), "open\r\n");
    TempWorld::writeFile(local("listed.log"), "listed\r\n");
    frmTarvik* before = open(local("open.log"));
    ASSERT_TRUE(before);
    QDir().mkpath(local("folder.pcr"));
    const QString listed = QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\r\nMonitor=") +
                           windows(local("listed.log")) + QStringLiteral("\r\nWindowState=0\r\n");

    const struct {
        const char* why;
        const char* file;      // written into the world unless null
        QString content;
        // parse() gets this text as the expected box. An empty file is the one case without a box,
        // and it too must leave the open window alone.
        QString message;       // a part of the box's text; empty: no box
    } cases[] = {
        {"a missing file", nullptr, {}, QStringLiteral("ParseConfiguration: Err 2: \r\nNo such file or directory")},
        {"a folder", "folder.pcr", {}, QStringLiteral("ParseConfiguration: Err 22: \r\nNot a regular file")},
        {"an empty file", "empty.pcr", {}, {}},
        {"another first line", "other.pcr", QStringLiteral("#--- Pellicor Configuration File ---\r\n") + listed,
         QStringLiteral("\r\nDoes not appear to be a valid Pellicor Configuration File")},
        {"a value that is no number", "value.pcr", listed + QStringLiteral("Poll=soon\r\n"),
         QStringLiteral("ParseConfiguration: Err 13: \r\n")},
        {"a state out of range", "state.pcr", listed + QStringLiteral("WindowState=3\r\n"),
         QStringLiteral("ParseConfiguration: Err 380: \r\n")},
        {"a schedule of another form", "schedule.pcr", listed + QStringLiteral("Filter=x\r\nStart=2026-01-01\r\n"),
         QStringLiteral("ParseConfiguration: Err 13: \r\n")},
        {"a command before any filter", "command.pcr", listed + QStringLiteral("Command=run\r\n"),
         QStringLiteral("ParseConfiguration: Err 91: \r\n")},
        {"a command of a new window before its first filter", "rows.pcr",
         listed + QStringLiteral("Filter=x\r\nCommand=beep\r\nMonitor=") + windows(local("open.log")) +
             QStringLiteral("\r\nCommand=run\r\n"),
         QStringLiteral("ParseConfiguration: Err 91: \r\nObject variable not set: no \"Filter=\" line of its window "
                        "comes before this one\r\nLine 7: Command=run")},
        {"a window line before any window", "window.pcr",
         QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\r\nFont=Courier New\r\n"),
         QStringLiteral("ParseConfiguration: Err 91: \r\n")},
        {"a file listed twice", "twice.pcr", listed + QStringLiteral("Monitor=") + windows(local("LISTED.log")).toLower(),
         QStringLiteral("ParseConfiguration: Err 457: \r\n")},
    };
    // The cases run one after another on the same open window, so each relies on the one before
    // having left it registered. That is also why parse() meets the save question every time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = local(QString::fromLatin1(c.file ? c.file : "missing.pcr"));
        // The folder was made above and cannot be written as a file.
        if (c.file && !QFileInfo(path).isDir())
            TempWorld::writeFile(path, c.content.toUtf8());
        parse(path, c.message);
        EXPECT_EQ(dialogs.pending(), 0);
        // The chosen file becomes the current one even when its reading fails.
        EXPECT_EQ(frame->strCurrentFile(), windows(path));
        EXPECT_EQ(registeredFiles(), QStringList{windows(local("open.log"))});
        // The same object must still be registered, not a new window on the same file.
        EXPECT_EQ(windowOf(local("open.log")), before);
    }
    // The failing line is named in the box.
    const QString lastText = dialogs.asked().last().text;
    EXPECT_TRUE(lastText.contains(QStringLiteral("Line 4: Monitor="))) << lastText.toStdString();
    EXPECT_EQ(text(before), QStringLiteral("open\n"));
    EXPECT_TRUE(before->pane()->Poller->isActive());
}

// Goes through the ways in which a save leaves an existing file alone: no windows, a cancelled
// dialog, a missing folder and a locked one.
TEST_F(PcrFileTest, SavingWritesNothingWithoutWindowsAndKeepsTheOldFileWhenItFails)
{
    TempWorld::writeFile(local("kept.pcr"), "kept");
    // No registered window: nothing is written, even to a file that exists.
    save(local("kept.pcr"));
    EXPECT_EQ(TempWorld::readFile(local("kept.pcr")), "kept");
    EXPECT_TRUE(frame->StatusBar1->panelText(1).isEmpty() ||
                !frame->StatusBar1->panelText(1).startsWith(QStringLiteral("Saved")));

    TempWorld::writeFile(local("a.log"), "a\r\n");
    // From here on a window is registered, so a save has something to write and the reasons below
    // are what stops it.
    ASSERT_TRUE(open(local("a.log")));
    // Cancelled: nothing is written.
    dialogs.saveFile(QStringLiteral("Save Configuration: "), std::nullopt);
    frame->mnuSaveConfig->trigger();
    EXPECT_EQ(TempWorld::readFile(local("kept.pcr")), "kept");
    EXPECT_EQ(dialogs.asked().last().flags, 2);  // the platform asks before replacing a file
    EXPECT_EQ(dialogs.asked().last().filterIndex, 2);

    // A folder that does not exist: the box, and nothing written.
    save(local("no/such/folder.pcr"), QStringLiteral("Err 2: \r\n"));
    // The writing does not create missing folders on the way to the file.
    EXPECT_FALSE(QFileInfo::exists(local("no")));

    // A folder that cannot be written: the old file stays whole.
    if (::geteuid() != 0) {
        // The superuser is not bound by folder permissions and the save would succeed, so this
        // part runs for other users.
        QDir().mkpath(local("locked"));
        TempWorld::writeFile(local("locked/old.pcr"), "old");
        ::chmod(QFile::encodeName(local("locked")).constData(), 0500);
        // The old file itself may be written; the folder is what refuses. The save therefore needs
        // a new entry in the folder rather than writing into the old file. The 13 is the system's
        // "permission denied" here, whereas in a reading it comes with a value of the wrong form.
        save(local("locked/old.pcr"), QStringLiteral("Err 13: \r\n"));
        ::chmod(QFile::encodeName(local("locked")).constData(), 0700);
        // The folder has its write permission back by now, without which its content could not be
        // deleted afterwards.
        EXPECT_EQ(TempWorld::readFile(local("locked/old.pcr")), "old");
    }
}

// A short file saved over an existing one on a disk that fills up: the old
// file stays whole, and the box gives the reason instead of "Saved".
TEST_F(PcrFileTest, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    // The old content is 2030 bytes, far over the limit set below, so it has to be written before
    // that limit begins.
    const QByteArray old = "the configuration saved before" + QByteArray(2000, '.');
    TempWorld::writeFile(local("old.pcr"), old);
    TempWorld::writeFile(local("a.log"), "a\r\n");
    ASSERT_TRUE(open(local("a.log")));
    // Cleared first, so that a "Saved" found afterwards could come only from the save under test.
    frame->StatusBar1->setPanelText(1, QString());
    {
        // Within this block a file cannot grow past 100 bytes and the write fails with EFBIG,
        // which takes the part of a full disk. The block ends before the checks, so the limit does
        // not touch them.
        const FileSizeLimit fullDisk(100);
        save(local("old.pcr"), QStringLiteral("Err %1: \r\n").arg(EFBIG) + QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    EXPECT_EQ(TempWorld::readFile(local("old.pcr")), old);
    EXPECT_FALSE(frame->StatusBar1->panelText(1).startsWith(QStringLiteral("Saved")));
    // Hidden files are listed too and the filter matches any name containing "old.pcr", so a
    // partly written file left beside the old one would raise the count to 2.
    EXPECT_EQ(QDir(world.root()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("old.pcr")).size(), 1);
}

TEST_F(PcrFileTest, GetConfigurationOffersToSaveFirst)
{
    TempWorld::writeFile(local("a.log"), "a\r\n");
    frmTarvik* a = open(local("a.log"));
    ASSERT_TRUE(a);
    TempWorld::writeFile(local("empty.pcr"), "#--- PELLICOR CONFIGURATION FILE ---\r\n");

    // Cancel: nothing else is asked.
    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::Cancel);
    // Triggered from the window's own menu, which must lead to the same questions as the frame's.
    a->mnuGetConfig->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.asked().size(), 1);

    // Yes: the save dialog; cancelling it does not stop the reading.
    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::Yes);
    dialogs.saveFile(QStringLiteral("Save Configuration: "), std::nullopt);
    dialogs.openFile(QStringLiteral("Select a Configuration to open: "), windows(local("empty.pcr")));
    // The window a is still there because the cancelled attempt changed nothing. This reading
    // replaces it, so a must not be used afterwards.
    a->mnuGetConfig->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.asked().last().filterIndex, 2);
    // The first line alone is a valid configuration of no windows, so the open window is closed
    // and none takes its place. A file without any content, by contrast, leaves the windows open.
    EXPECT_EQ(state().Monitors.count(), 0);

    // Without windows nothing is asked before the open dialog, and its
    // cancel reads nothing.
    dialogs.openFile(QStringLiteral("Select a Configuration to open: "), std::nullopt);
    frame->mnuGetConfig->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(PcrFileTest, AFileNamedByALocalPathIsShownAndSavedInItsWindowsForm)
{
    TempWorld::writeFile(local("app.log"), "app\r\n");
    TempWorld::writeFile(local("handed.log"), "handed\r\n");
    // Named on the command line and handed over as this machine names them.
    ASSERT_TRUE(frame->ParseCommandLine({local("app.log")}));
    // A file reaches the frame here without any dialog, so the path has not been turned into its
    // Windows form beforehand.
    frame->LaunchDispatcher(local("handed.log"), false);
    for (const char* name : {"app.log", "handed.log"}) {
        SCOPED_TRACE(name);
        const frmTarvik* window = windowOf(local(QString::fromLatin1(name)));
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), windows(local(QString::fromLatin1(name))));
        EXPECT_EQ(window->pane()->strFileName(), windows(local(QString::fromLatin1(name))));
    }
    save(local("saved.pcr"));
    const QString saved = QString::fromUtf8(TempWorld::readFile(local("saved.pcr")));
    EXPECT_TRUE(saved.contains(QStringLiteral("\r\nMonitor=") + windows(local("app.log")) + QStringLiteral("\r\n")))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("\r\nMonitor=") + windows(local("handed.log")) + QStringLiteral("\r\n")));
    // A path left in its local form would start with a slash.
    EXPECT_FALSE(saved.contains(QStringLiteral("Monitor=/")));

    // A configuration named by its local path is the current file in its Windows form.
    dialogs.message(QStringLiteral("Do you want to load configration file?\r\n") + windows(local("saved.pcr")), msg::Yes);
    // No open dialog is queued, as the path is already given; the frame asks just whether to load
    // it.
    ASSERT_TRUE(frame->ParseCommandLine({local("saved.pcr")}));
    EXPECT_EQ(frame->strCurrentFile(), windows(local("saved.pcr")));
}

// The first "WindowState=" starts the window, and the second comes when it is already running. It
// has to maximise the window without starting it anew.
TEST_F(PcrFileTest, ALaterWindowStateLineChangesTheRunningWindowAndLoadsItsFileOnce)
{
    TempWorld::writeFile(local("app.log"), "one\r\ntwo\r\n");
    TempWorld::writeFile(local("states.pcr"), "#--- PELLICOR CONFIGURATION FILE ---\r\nMonitor=" +
                                                  windows(local("app.log")).toUtf8() +
                                                  "\r\nWindowState=0\r\nPoll=20\r\nWindowState=2\r\n");
    parse(local("states.pcr"));
    EXPECT_EQ(dialogs.pending(), 0);
    frmTarvik* window = windowOf(local("app.log"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(allLoaded());
    // Some ticks later the text is still the file's, once.
    write(local("app.log"), {QStringLiteral("sleep:%1").arg(Poll * 10)});
    // A second load would show here as "one\ntwo\none\ntwo\n".
    EXPECT_EQ(text(window), QStringLiteral("one\ntwo\n"));
    EXPECT_TRUE(window->isMaximized());
    // And it follows the file as before.
    write(local("app.log"), {QStringLiteral("append:") + hex("three\r\n")});
    EXPECT_TRUE(waitFor([&] { return text(window) == QStringLiteral("one\ntwo\nthree\n"); }));
}

// The width in the file is the greatest signed 32-bit number. The length of the progress bar
// follows the window's width, so without a bound the status text would grow with it.
TEST_F(PcrFileTest, AWindowWiderThanAnyScreenKeepsItsProgressBarShort)
{
    // A file long enough for its first load to show its progress.
    TempWorld::writeFile(local("big.log"), QByteArray(400 * 1024, 'x') + "\r\nend\r\n");
    TempWorld::writeFile(local("wide.pcr"), "#--- PELLICOR CONFIGURATION FILE ---\r\nMonitor=" +
                                                windows(local("big.log")).toUtf8() +
                                                "\r\nWidth=2147483647\r\nHeight=3000\r\nWindowState=0\r\n");
    parse(local("wide.pcr"));
    EXPECT_EQ(dialogs.pending(), 0);
    frmTarvik* window = windowOf(local("big.log"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(allLoaded());
    // Shows that the width really took effect; otherwise the bounds below would hold without being
    // put to the test.
    EXPECT_GT(window->width(), 100000);
    EXPECT_GT(state().ProgressScale, 0);
    EXPECT_LE(state().ProgressScale, 1000);
    // A complete bar, and one beyond its total: each a bounded line.
    window->pane()->ShowProgress(1, 1);
    // At most 1000 strokes plus the 8 characters of "100.00% " make 1008, just within the 1010.
    EXPECT_LE(panel(window, 1).size(), 1010) << panel(window, 1).left(80).toStdString();
    EXPECT_TRUE(panel(window, 1).startsWith(QStringLiteral("100.00% |||")));
    // A million times the total: a bar drawn in proportion would be a million times as long as a
    // full one.
    window->pane()->ShowProgress(1'000'000, 1);
    EXPECT_LE(panel(window, 1).size(), 2010);
}

TEST_F(PcrFileTest, AScheduleTimeThatTheLocalClockSkipsIsRefusedWithItsLine)
{
    // Clocks in this zone go from 2:00 to 3:00 on 29 March 2026.
    const LocalZone zone("Europe/Berlin");
    // In January Berlin is one hour, 3600 seconds, ahead of UTC. Without the zone's rules there
    // would be no skipped hour and the refusal below could not be expected.
    ASSERT_EQ(LocalZone::offsetAt(QDate(2026, 1, 15), QTime(12, 0)), 3600) << "the zone's rules are not installed";
    TempWorld::writeFile(local("app.log"), "app\r\n");
    TempWorld::writeFile(local("gap.pcr"), "#--- PELLICOR CONFIGURATION FILE ---\r\nMonitor=" +
                                               windows(local("app.log")).toUtf8() +
                                               "\r\nWindowState=0\r\nFilter=hit\r\nCommand=true\r\n"
                                               "Start=03/29/2026 2:30:0\r\nEnd=03/30/2026 0:0:0\r\n");
    // No window is open, so the save question does not come up and the failure box follows the
    // open dialog.
    parse(local("gap.pcr"), QStringLiteral("ParseConfiguration: Err 13: \r\n"));
    EXPECT_EQ(dialogs.pending(), 0);
    const QString box = dialogs.asked().last().text;
    EXPECT_TRUE(box.endsWith(QStringLiteral("\r\nLine 6: Start=03/29/2026 2:30:0"))) << box.toStdString();
    // Nothing of the file was made.
    EXPECT_EQ(registeredFiles(), QStringList());
}

TEST_F(PcrFileTest, AFailingLineOfAMillionCharactersIsQuotedInPart)
{
    TempWorld::writeFile(local("app.log"), "app\r\n");
    const QByteArray value(1'000'000, 'z');
    const struct {
        const char* why;
        QByteArray line;
    } cases[] = {
        {"a state that is no number", "WindowState=" + value},
        {"a schedule that is none", "Filter=x\r\nStart=" + value},
        {"a row line before any row", "Sub Char=" + value},
        // It would make a window captioned with it, whose failure box quotes it.
        {"a path longer than any file's", "Monitor=Z:\\" + value},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempWorld::writeFile(local("long.pcr"), "#--- PELLICOR CONFIGURATION FILE ---\r\nMonitor=" +
                                                    windows(local("app.log")).toUtf8() + "\r\n" + c.line + "\r\n");
        parse(local("long.pcr"), QStringLiteral("ParseConfiguration: Err "));
        EXPECT_EQ(dialogs.pending(), 0);
        const QString box = dialogs.asked().last().text;
        // Keeps what follows the last line feed, which is the line that fails. Without a line feed
        // lastIndexOf() gives -1, and adding 1 keeps the whole text.
        const QString failing = QString::fromLatin1(c.line.mid(c.line.lastIndexOf('\n') + 1));
        const qsizetype lineNumber = 3 + c.line.count('\n');
        EXPECT_LT(box.size(), 2000) << box.left(200).toStdString();
        // At least the first 200 characters of the line must be quoted, enough to recognise it,
        // while the whole box stays below 2000.
        EXPECT_TRUE(box.contains(QStringLiteral("\r\nLine %1: ").arg(lineNumber) + failing.left(200)))
            << box.left(200).toStdString();
        EXPECT_EQ(registeredFiles(), QStringList());
    }
}

TEST_F(PcrFileTest, AFileFarLargerThanAnyConfigurationIsRefusedWithItsReason)
{
    TempWorld::writeFile(local("open.log"), "open\r\n");
    frmTarvik* before = open(local("open.log"));
    ASSERT_TRUE(before);
    // The banner, then zeros to a size beyond the bound (a sparse file); and
    // a large log picked by mistake, refused for its first line.
    const struct {
        const char* why;
        QByteArray head;
        // The bound is 16 << 20 = 16777216 bytes, and the first case lies a single byte beyond it.
        // The first line is judged before the size: a huge log gets the message about its form,
        // not the one about its size.
        qint64 size;
        QString message;
    } cases[] = {
        {"a byte beyond the bound", "#--- PELLICOR CONFIGURATION FILE ---\r\n", (qint64(16) << 20) + 1,
         QStringLiteral("ParseConfiguration: Err 223: \r\n") + windows(local("large.pcr")) +
             QStringLiteral(" is larger than 16777216 bytes.")},
        {"512 MiB", "#--- PELLICOR CONFIGURATION FILE ---\r\n", qint64(512) << 20,
         QStringLiteral("ParseConfiguration: Err 223: \r\n") + windows(local("large.pcr")) +
             QStringLiteral(" is larger than 16777216 bytes.")},
        {"a log of 512 MiB", "09:05:00 started\r\n", qint64(512) << 20,
         windows(local("large.pcr")) + QStringLiteral("\r\nDoes not appear to be a valid Pellicor Configuration File")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempWorld::writeFile(local("large.pcr"), c.head);
        // Extending a file with truncate() fills it with zeros that take up hardly any disk space.
        // The write before it cuts the file back to its first line, so each case starts afresh.
        ASSERT_EQ(::truncate(QFile::encodeName(local("large.pcr")).constData(), off_t(c.size)), 0);
        parse(local("large.pcr"), c.message);
        EXPECT_EQ(dialogs.pending(), 0);
        // The whole text is compared here, where parse() was merely given it as the text to
        // expect.
        EXPECT_EQ(dialogs.asked().last().text, c.message);
        EXPECT_EQ(registeredFiles(), QStringList{windows(local("open.log"))});
        EXPECT_EQ(windowOf(local("open.log")), before);
    }
    EXPECT_TRUE(before->pane()->Poller->isActive());
}

TEST_F(PcrFileTest, ManyFilterRowsAreLoadedEachInItsPlace)
{
    // One window with many rows. What the reading tells the views of the
    // window's filters (an open filter editor follows every word of it) is
    // counted in rows: each line of a row tells of that row alone, never of
    // all the rows again, so that a load costs what its lines hold.
    constexpr int Rows = 1000;
    TempWorld::writeFile(local("rows.log"), "rows\r\n");
    QByteArray file = "#--- PELLICOR CONFIGURATION FILE ---\r\nMonitor=" + windows(local("rows.log")).toUtf8() +
                      "\r\nWindowState=0\r\n";
    // Five lines for each row, with the row's number in its filter and command, so that a value
    // that ends up in the wrong row can be told.
    for (int i = 0; i < Rows; ++i)
        file += "Filter=text " + QByteArray::number(i) + "\r\nCommand=notify " + QByteArray::number(i) +
                " %%\r\nSub Char=%%\r\nStart=01/1/2026 0:0:0\r\nEnd=12/31/2027 23:59:59\r\n";
    TempWorld::writeFile(local("rows.pcr"), file);

    // The window's rows are watched from the reading's first yield, which
    // follows the making of the window and comes before its first row.
    qint64 rowsTold = 0;
    bool watching = false;
    QTimer watch;
    // A timer with an interval of 0 fires whenever the event loop gets to run, which during the
    // reading means at each yield.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        frmTarvik* window = windowOf(local("rows.log"));
        // Until the window exists the timer simply comes round again; once connected, it must not
        // connect a second time, or each change would be counted twice.
        if (!window || watching)
            return;
        watching = true;
        watch.stop();
        auto* rows = &window->pane()->filterRows();
        // Nothing was added before the watching began, so no change of a row escapes the count.
        EXPECT_EQ(rows->size(), 0);
        // A reset makes a view read all the rows again, so it counts as many as there are. A reset
        // for each line would come to about 5 * (1 + 2 + ... + 1000) = 2502500, against the 5000
        // allowed below.
        QObject::connect(rows, &QAbstractItemModel::modelReset, [&rowsTold, rows] { rowsTold += rows->size(); });
        QObject::connect(rows, &QAbstractItemModel::rowsInserted,
                         [&rowsTold](const QModelIndex&, int first, int last) { rowsTold += last - first + 1; });
        QObject::connect(rows, &QAbstractItemModel::dataChanged,
                         [&rowsTold](const QModelIndex& from, const QModelIndex& to) {
                             // Both ends of the range belong to it, so a change of one row counts
                             // 1.
                             rowsTold += to.row() - from.row() + 1;
                         });
    });
    // Started before parse(), which returns only when the reading is over.
    watch.start();
    parse(local("rows.pcr"));
    EXPECT_EQ(dialogs.pending(), 0);
    // Had the reading never yielded, nothing would have been counted and the bound at the end
    // would hold for no reason.
    ASSERT_TRUE(watching);

    frmTarvik* window = windowOf(local("rows.log"));
    ASSERT_TRUE(window);
    const QList<FilterRow>& rows = window->pane()->filterRows().rows();
    ASSERT_EQ(rows.size(), Rows);
    // The first two rows, the middle one and the last: enough to notice values shifted by a row or
    // written to the newest row alone.
    for (const int i : {0, 1, Rows / 2, Rows - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].filterString, QStringLiteral("text %1").arg(i));
        EXPECT_EQ(rows[i].commandString, QStringLiteral("notify %1 %%").arg(i));
        EXPECT_EQ(rows[i].subCharacters, QStringLiteral("%%"));
        EXPECT_EQ(rows[i].scheduleStart, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        EXPECT_EQ(rows[i].scheduleEnd, QDateTime(QDate(2027, 12, 31), QTime(23, 59, 59)));
    }
    // Five lines a row, each telling of its own row at most.
    EXPECT_LE(rowsTold, 5 * Rows);
}
