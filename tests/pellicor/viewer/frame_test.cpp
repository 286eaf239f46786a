// The frame: one window per file, its registry, menus, arrangements, drops,
// File > Open, the background colour and its closing.
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/fulldisk.h"
#include "pellicor/viewer/core/controlchannel.h"
#include "pellicor/viewer/core/filename.h"
#include "pellicorfixture.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/wincolor.h"

using namespace pellicor::viewer;

namespace msg = platform::ui::msg;

namespace {

// Drives the frame through its menus, its drop handler and real Qt events, then compares its
// windows with the registry in state().Monitors. The boxes a step will raise are queued in dialogs
// beforehand, in the order they are to appear, because the code under test asks them while the
// call is still running. A pending() of 0 afterwards shows that each queued box was really asked;
// asked() shows what was asked at all.
class FrameTest : public PellicorTest {
protected:
    // Files a.log, b.log, c.log and their windows.
    QList<frmTarvik*> openThree()
    {
        // The list keeps the order of opening, which tests rely on when they pick windows by
        // index. Each file holds its own name, so a view's text tells which file it shows.
        QList<frmTarvik*> opened;
        for (const char* name : {"a.log", "b.log", "c.log"}) {
            TempWorld::writeFile(local(QString::fromLatin1(name)), QByteArray(name) + "\r\n");
            opened.append(open(local(QString::fromLatin1(name))));
        }
        return opened;
    }

    // Titles come with their & marks, in bar order, so a changed access key fails too.
    QStringList barMenus() const
    {
        QStringList titles;
        for (const QAction* action : frame->menuBar()->actions())
            titles.append(action->text());
        return titles;
    }

    // Drops numbered files on the frame; expects the stop box or not, and the
    // windows of the first files in the drop's order.
    void dropNumbered(int files, bool stopBox, int opened)
    {
        // Not painted: a hundred windows are drawn slowly under the sanitizers.
        frame->hide();
        QStringList paths;
        for (int i = 1; i <= files; ++i) {
            // Padded to three digits: file 7 is drop007.log.
            const QString path = local(QStringLiteral("drop%1.log").arg(i, 3, 10, QLatin1Char('0')));
            TempWorld::writeFile(path, "x");
            // The drop gets Windows paths, and strFileName() is compared with the same strings
            // below.
            paths.append(windows(path));
        }
        // The box comes up inside the drop call, so its answer must be queued first.
        if (stopBox)
            dialogs.message(QStringLiteral("Stopping after 99 monitors. Start up another Pellicor for more."),
                            msg::OK, frame->windowTitle(), msg::Information);
        frame->MDIForm_OLEDragDrop(paths);
        // Stops this helper before the loop could index past the end of the registry.
        ASSERT_EQ(state().Monitors.count(), opened);
        // Registry order must equal drop order, so the files left out are the last ones.
        for (int i = 0; i < opened; ++i)
            EXPECT_EQ(state().Monitors.at(i)->pane()->strFileName(), paths.at(i));
        EXPECT_EQ(dialogs.pending(), 0);
    }

    // Separators appear as "-", so their places are checked along with the texts. Hidden actions
    // are listed too.
    static QStringList captions(const QMenu* menu)
    {
        QStringList list;
        for (const QAction* action : menu->actions())
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }
};

}  // namespace

TEST_F(FrameTest, AFileOpenedAgainBringsItsWindowForwardWithoutReloading)
{
    const QList<frmTarvik*> tails = openThree();
    ASSERT_EQ(state().Monitors.count(), 3);
    EXPECT_EQ(state().Monitors.windows(), tails);

    // Minimised first, so that opening the file again has to restore the window as well as
    // activate it.
    tails.at(0)->showMinimized();
    // The same file named three ways: its Windows path in other letter case, its local path, a link to it.
    QFile::link(local("a.log"), local("link.log"));
    // No file A.LOG exists on the disk, so this name has to lead to a.log in spite of its letter
    // case.
    const QString upper = windows(local("a.log")).replace(QStringLiteral("a.log"), QStringLiteral("A.LOG"));
    for (const QString& name : {upper, local("a.log"), local("link.log")}) {
        SCOPED_TRACE(name.toStdString());
        // Goes straight to the dispatcher, which must find the existing window by file and not by
        // the spelling of its name.
        frame->LaunchDispatcher(name, false);
        EXPECT_EQ(state().Monitors.count(), 3);
        EXPECT_EQ(frame->mdiArea->activeSubWindow(), tails.at(0));
        EXPECT_FALSE(tails.at(0)->isMinimized());
        EXPECT_EQ(frame->tailWindows().size(), 3);
    }
    // The line stands there once; a second reading added to the view would have doubled it.
    EXPECT_EQ(text(tails.at(0)), QStringLiteral("a.log\n"));
}

TEST_F(FrameTest, NamesThatDifferInLetterCaseOnlyAreTwoFilesHere)
{
    // Both files really exist, which needs a file system that tells letter case apart. An exact
    // name must then win over one that differs only in case.
    TempWorld::writeFile(local("x.log"), "lower\r\n");
    TempWorld::writeFile(local("X.log"), "upper\r\n");
    frmTarvik* lower = open(local("x.log"));
    frmTarvik* upper = open(local("X.log"));
    ASSERT_TRUE(lower && upper);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(text(upper), QStringLiteral("upper\n"));
}

TEST_F(FrameTest, TheRegistryRefusesASecondWindowForAFile)
{
    TempWorld::writeFile(local("a.log"), "a");
    frmTarvik* first = open(local("a.log"));
    // Made directly, without the dispatcher that would have brought the first window forward, so
    // that the clash reaches the registry itself. The refusal shows as false from Form_Load(), and
    // the test keeps ownership of the window.
    auto* second = new frmTarvik(windows(local("a.log")));
    EXPECT_FALSE(second->Form_Load());
    // Closing the refused window leaves the first one registered.
    delete second;
    // Both windows stand for the same file, so a destructor that removed the entry by key alone
    // would have taken out the first window's.
    EXPECT_EQ(state().Monitors.find(first->key()), first);
    EXPECT_EQ(DuplicateKeyError, 457);
}

TEST_F(FrameTest, AClosedWindowLeavesTheRegistryAndTheFrameIsReady)
{
    const QList<frmTarvik*> tails = openThree();
    // A text of its own, so that "Ready." can only come from the closing.
    frame->StatusBar1->setPanelText(1, QStringLiteral("busy"));
    // The middle one is closed, so that removing simply the first or last entry would show.
    tails.at(1)->close();
    EXPECT_EQ(state().Monitors.count(), 2);
    EXPECT_EQ(frame->StatusBar1->panelText(1), QStringLiteral("Ready."));
    EXPECT_FALSE(windowOf(local("b.log")));
}

TEST_F(FrameTest, TheActiveTailWindowsMenusReplaceTheFramesAndItsViewColoursThem)
{
    // With no tail window the frame shows its own two menus; the Window menu comes with a tail
    // window.
    EXPECT_EQ(barMenus(), (QStringList{QStringLiteral("&File"), QStringLiteral("&Help")}));
    EXPECT_EQ(captions(frame->mnuFile), (QStringList{QStringLiteral("&Open"), QStringLiteral("-"),
                                                     QStringLiteral("&Save Configuration"),
                                                     QStringLiteral("&Get Configuration"), QStringLiteral("-"),
                                                     QStringLiteral("&Exit")}));
    EXPECT_EQ(captions(frame->mnuHelp),
              (QStringList{QStringLiteral("&Contents"), QStringLiteral("-"), QStringLiteral("A&bout")}));

    const QList<frmTarvik*> tails = openThree();
    frame->mdiArea->setActiveSubWindow(tails.at(1));
    EXPECT_EQ(barMenus(), (QStringList{QStringLiteral("&File"), QStringLiteral("&Window"), QStringLiteral("&Help")}));
    // The very menu object of the active window, not a copy of it.
    EXPECT_EQ(frame->menuBar()->actions().at(1)->menu(), tails.at(1)->mnuWindow);
    EXPECT_EQ(frame->StatusBar1->panelText(1), tails.at(1)->pane()->strFileName());
    EXPECT_EQ(frame->menuBar()->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    // "&Reprocess Filters" is in this list although the action is hidden, as checked below, since
    // captions() does not look at visibility.
    EXPECT_EQ(captions(tails.at(1)->RightClick),
              (QStringList{QStringLiteral("&Detach"), QStringLiteral("&Spawn"), QStringLiteral("&Polling Interval"),
                           QStringLiteral("-"), QStringLiteral("&Edit Filters"), QStringLiteral("&Reprocess Filters"),
                           QStringLiteral("-"), QStringLiteral("F&ind"), QStringLiteral("&Copy Text"),
                           QStringLiteral("Edit F&ile"), QStringLiteral("-"), QStringLiteral("&Background"),
                           QStringLiteral("&Foreground"), QStringLiteral("-"), QStringLiteral("F&ont")}));
    EXPECT_FALSE(tails.at(1)->pane()->mnuReprocess->isVisible());

    // A black view turns the bar black when its window becomes active.
    tails.at(2)->pane()->lstLog->setBackColor(Qt::black);
    // The colour changed while another window was active; activating this one is what carries it
    // to the bar.
    frame->mdiArea->setActiveSubWindow(tails.at(2));
    EXPECT_EQ(frame->menuBar()->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(tails.at(2)->mnuWindow->palette().color(QPalette::Window), QColor(Qt::black));
    // Back to a grey view: the bar must follow the active window and not stay black.
    frame->mdiArea->setActiveSubWindow(tails.at(0));
    EXPECT_EQ(frame->menuBar()->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
}

TEST_F(FrameTest, TheWindowMenuListsTheVisibleWindowsAndActivatesOne)
{
    const QList<frmTarvik*> tails = openThree();
    frame->mdiArea->setActiveSubWindow(tails.at(2));
    QMenu* menu = tails.at(2)->mnuWindow;
    // The list of windows is filled in on this signal; emitting it by hand does so without popping
    // the menu up.
    emit menu->aboutToShow();
    const QStringList list = captions(menu);
    // Eight fixed entries, a separator and three windows. The assertion also guards the indexes
    // used below.
    ASSERT_EQ(list.size(), 12);
    EXPECT_EQ(list.mid(0, 8), (QStringList{QStringLiteral("Tile &Horizontally"), QStringLiteral("Tile &Vertically"),
                                          QStringLiteral("&Cascade"), QStringLiteral("&Arrange Icons"),
                                          QStringLiteral("-"), QStringLiteral("Close A&ll"), QStringLiteral("-"),
                                          QStringLiteral("&Properties")}));
    EXPECT_EQ(list.at(8), QStringLiteral("-"));
    EXPECT_EQ(list.at(9), QStringLiteral("&1 ") + tails.at(0)->windowTitle());
    EXPECT_TRUE(menu->actions().last()->text().startsWith(QStringLiteral("&3 ")));
    // The check mark belongs to the active window, the third.
    EXPECT_TRUE(menu->actions().last()->isChecked());
    // Index 9 is the first window, after the eight fixed entries and the separator.
    menu->actions().at(9)->trigger();
    EXPECT_EQ(frame->mdiArea->activeSubWindow(), tails.at(0));
    // Shown again, the list is made anew.
    emit menu->aboutToShow();
    // If the old list were not taken out first, another separator and three windows would make it
    // 16.
    EXPECT_EQ(captions(menu).size(), 12);
}

TEST_F(FrameTest, TheWindowsTileOneAboveTheOtherOrSideBySide)
{
    const QList<frmTarvik*> tails = openThree();
    // New windows cascade from the top left.
    EXPECT_EQ(tails.at(0)->geometry().topLeft(), QPoint(0, 0));
    // The second window's offset is the cascade's step, the same to the right and down; the third
    // must stand at twice that.
    const QPoint step = tails.at(1)->geometry().topLeft();
    EXPECT_GT(step.x(), 0);
    EXPECT_EQ(step.x(), step.y());
    EXPECT_EQ(tails.at(2)->geometry().topLeft(), 2 * step);
    // Geometry of the subwindows is relative to the viewport, so this is the area they have to
    // fill.
    const QRect area = frame->mdiArea->viewport()->rect();
    tails.at(0)->mnuHorizon->trigger();
    int top = 0;
    for (const frmTarvik* window : tails) {
        EXPECT_EQ(window->geometry().left(), 0);
        EXPECT_EQ(window->geometry().width(), area.width());
        // Each window begins exactly where the one before ended: no gap and no overlap.
        EXPECT_EQ(window->geometry().top(), top);
        top += window->geometry().height();
    }
    // The heights add up to the whole area, so pixels left over by dividing by three must go to
    // some window: 400 would leave 1 after 3 times 133.
    EXPECT_EQ(top, area.height());

    // The same checks with the axes exchanged, starting from windows that were just tiled the
    // other way.
    tails.at(0)->munVertical->trigger();
    int left = 0;
    for (const frmTarvik* window : tails) {
        EXPECT_EQ(window->geometry().top(), 0);
        EXPECT_EQ(window->geometry().height(), area.height());
        EXPECT_EQ(window->geometry().left(), left);
        left += window->geometry().width();
    }
    EXPECT_EQ(left, area.width());

    tails.at(0)->mnuCascade->trigger();
    // Only the direction is checked: later windows lie further right and further down.
    EXPECT_LT(tails.at(0)->geometry().topLeft().x(), tails.at(2)->geometry().topLeft().x());
    EXPECT_LT(tails.at(0)->geometry().topLeft().y(), tails.at(2)->geometry().topLeft().y());
}

TEST_F(FrameTest, MinimisedWindowsAreArrangedAlongTheBottomAndTilingLeavesThemThere)
{
    const QList<frmTarvik*> tails = openThree();
    tails.at(1)->showMinimized();
    tails.at(2)->showMinimized();
    // One window stays normal, so its menu can arrange the other two.
    tails.at(0)->mnuArrange->trigger();
    const QRect area = frame->mdiArea->viewport()->rect();
    EXPECT_EQ(tails.at(1)->geometry().bottom(), area.bottom());
    EXPECT_EQ(tails.at(1)->geometry().left(), 0);
    // QRect::right() is the last column inside the rectangle, so + 1 means directly beside it.
    EXPECT_EQ(tails.at(2)->geometry().left(), tails.at(1)->geometry().right() + 1);
    EXPECT_EQ(tails.at(2)->geometry().bottom(), area.bottom());

    tails.at(0)->mnuHorizon->trigger();
    EXPECT_EQ(tails.at(0)->geometry().top(), 0);
    // The normal window ends on the row just above the minimised ones: tiling shares out only the
    // space they leave free.
    EXPECT_EQ(tails.at(0)->geometry().bottom(), tails.at(1)->geometry().top() - 1);
}

TEST_F(FrameTest, CloseAllClosesEveryRegisteredWindowAndAsksNothing)
{
    // Sets up the control file and its channel, whose survival is checked at the end.
    frame->FindProcessID();
    // The action belongs to one of the windows that it closes.
    openThree().at(0)->mnuCloseAll->trigger();
    EXPECT_EQ(state().Monitors.count(), 0);
    // Unlike closing the frame, this raises no question about saving.
    EXPECT_TRUE(dialogs.asked().isEmpty());
    ASSERT_TRUE(frame->controlChannel());
    // The frame lives on, so its control channel must go on listening.
    EXPECT_TRUE(frame->controlChannel()->isActive());
    EXPECT_TRUE(QFileInfo::exists(state().strControlFile));
}

TEST_F(FrameTest, ClosingTheFrameAsksToSaveWhileWindowsAreOpen)
{
    frame->FindProcessID();
    const QString control = state().strControlFile;
    ASSERT_TRUE(QFileInfo::exists(control));
    openThree();

    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::Cancel, QStringLiteral("Pellicor"),
                    msg::YesNoCancel | msg::Question);
    // Cancel refuses the close as a whole: the windows stay, and the unloading flag must not be
    // left set.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(state().Monitors.count(), 3);
    EXPECT_FALSE(state().bUnloadingAll);

    // The close is asked for anew and so puts the question again; No goes on without saving.
    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::No);
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(state().Monitors.count(), 0);
    EXPECT_TRUE(state().bUnloadingAll);
    // A frame that really closes takes its control file away.
    EXPECT_FALSE(QFileInfo::exists(control));
}

// Yes to the question at closing with a save that fails: the box says why,
// and the frame stays open with its windows, their files still followed,
// and the file saved before whole. The next close may save elsewhere.
TEST_F(FrameTest, AFailedSaveAtClosingKeepsTheFrameAndItsWindows)
{
    struct Case {
        const char* what;
        QString file;
        // Without a value the save runs with no limit and fails for the other reason, its missing
        // folder.
        std::optional<long long> diskLimit;  // a full disk
        // What the error box has to say; for the missing folder only the beginning is given, where
        // 2 is ENOENT.
        QString failure;
    };
    // 2030 bytes, far above the limit of 100, so a save that wrote over the file in place would
    // leave it visibly cut or changed.
    const QByteArray old = "the configuration saved before" + QByteArray(2000, '.');
    const Case cases[] = {
        {"full disk", local("old.pcr"), 100,
         QStringLiteral("Err %1: \r\n").arg(EFBIG) + QString::fromLocal8Bit(std::strerror(EFBIG))},
        {"missing folder", local("no/such/folder.pcr"), std::nullopt, QStringLiteral("Err 2: \r\n")},
    };
    frame->FindProcessID();
    const QString control = state().strControlFile;
    const QList<frmTarvik*> tails = openThree();
    TempWorld::writeFile(local("old.pcr"), old);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three boxes in a row: the question, the choice of file, then the error.
        dialogs.message(QStringLiteral("Save Current Configuration?"), msg::Yes, QStringLiteral("Pellicor"),
                        msg::YesNoCancel | msg::Question);
        dialogs.saveFile(QStringLiteral("Save Configuration: "), windows(c.file));
        dialogs.message(c.failure, msg::OK, frame->windowTitle(), msg::Critical);
        {
            // The inner block confines the limit to the close() call, so it does not bear on the
            // checks and files that follow.
            std::optional<FileSizeLimit> fullDisk;
            if (c.diskLimit)
                fullDisk.emplace(*c.diskLimit);
            EXPECT_FALSE(frame->close());
        }
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(frame->hasClosed());
        EXPECT_FALSE(state().bUnloadingAll);
        // The same window objects in the same order, so none was closed and opened again.
        ASSERT_EQ(state().Monitors.windows(), tails);
        for (const frmTarvik* tail : tails) {
            // A close given up halfway could leave windows that look open but no longer follow
            // their files; the flag and the timer rule that out.
            EXPECT_FALSE(tail->pane()->bUnloading);
            EXPECT_TRUE(tail->pane()->Poller->isActive());
        }
        EXPECT_TRUE(QFileInfo::exists(control));
        ASSERT_TRUE(frame->controlChannel());
        EXPECT_TRUE(frame->controlChannel()->isActive());
        // Checked after both cases: byte for byte the old content, even when the failed save was
        // aimed at this very file.
        EXPECT_EQ(TempWorld::readFile(local("old.pcr")), old);
    }

    // Saved elsewhere, the frame closes.
    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::Yes);
    // The earlier failures must leave nothing behind that blocks a later close.
    dialogs.saveFile(QStringLiteral("Save Configuration: "), windows(local("new.pcr")));
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(QFileInfo(local("new.pcr")).size() > 0);
    EXPECT_EQ(state().Monitors.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(control));
}

// Another configuration is loaded (from the menu, or dropped on the frame)
// only once the open windows were saved when that was asked for: a save that
// fails keeps them, and the other file is not opened.
TEST_F(FrameTest, AFailedSaveBeforeAnotherConfigurationKeepsTheWindows)
{
    const QString other = local("other.pcr");
    TempWorld::writeFile(other, "not read");
    const QList<frmTarvik*> tails = openThree();
    // Both ways pass through the same question about saving; the drop asks first whether to load
    // the file at all.
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "from the menu");
        // The beginning of the text is enough here; the full question, with the path, is checked
        // in the test of dropped configuration files.
        if (dropped)
            dialogs.message(QStringLiteral("Do you want to load configration file?"), msg::Yes);
        dialogs.message(QStringLiteral("Save Current Configuration?"), msg::Yes);
        // The folder does not exist, so the save fails after the user has agreed to it.
        dialogs.saveFile(QStringLiteral("Save Configuration: "), windows(local("no/such/folder.pcr")));
        dialogs.message(QStringLiteral("Err 2: \r\n"), msg::OK, frame->windowTitle(), msg::Critical);
        if (dropped)
            frame->MDIForm_OLEDragDrop({windows(other)});
        else
            frame->mnuGetConfig_Click();
        EXPECT_EQ(dialogs.pending(), 0);
        // From the menu, the next step would be choosing the file to load. No such dialog may have
        // been asked, queued or not.
        for (const platform::ui::DialogRequest& request : dialogs.asked())
            EXPECT_FALSE(request.title.startsWith(QStringLiteral("Select a Configuration"))) << request.title.toStdString();
        EXPECT_EQ(state().Monitors.windows(), tails);
    }
}

TEST_F(FrameTest, ClosingTheFrameWithoutWindowsAsksNothing)
{
    frame->FindProcessID();
    const QString control = state().strControlFile;
    // The menu's way of closing, where the other tests call close().
    frame->mnuExit->trigger();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(QFileInfo::exists(control));
    // Without windows there is no configuration to lose, hence no question.
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(FrameTest, DroppedFilesOpenInTheDropsOrder)
{
    // Below the limit, so no box is expected.
    dropNumbered(3, false, 3);
}

TEST_F(FrameTest, ADropOf99FilesSaysThatItStopsThere)
{
    // Exactly at the limit the box comes although no file is left out.
    dropNumbered(99, true, 99);
}

TEST_F(FrameTest, FilesAfterThe99thOfADropAreLeftOut)
{
    // drop100.log to drop120.log get no window, and the box comes once, not for each of them.
    dropNumbered(120, true, 99);
}

TEST_F(FrameTest, ADroppedConfigurationFileIsAskedAbout)
{
    TempWorld::writeFile(local("a.log"), "a");
    TempWorld::writeFile(local("setup.pcr"), "#--- PELLICOR CONFIGURATION FILE ---\r\n");
    // Has ".pcr" within its name but not at its end.
    TempWorld::writeFile(local("notes.pcr.log"), "n");
    const QString pcr = windows(local("setup.pcr"));
    const QString question = QStringLiteral("Do you want to load configration file?\r\n") + pcr +
                             QStringLiteral("\r\n\r\n(Clicking No will monitor it instead)");

    // No: it is followed as a text file; notes.pcr.log is no configuration file.
    dialogs.message(question, msg::No, frame->windowTitle(), msg::YesNo | msg::Question);
    // A single question is queued for two files, so asking about notes.pcr.log as well would fail.
    frame->MDIForm_OLEDragDrop({pcr, windows(local("notes.pcr.log"))});
    EXPECT_EQ(state().Monitors.count(), 2);

    // Yes while windows are open asks to save first; Cancel ends the drop.
    dialogs.message(question, msg::Yes);
    // Two windows are open from the step before, which is why Yes leads to this question.
    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::Cancel, frame->windowTitle(),
                    msg::YesNoCancel | msg::Question);
    frame->MDIForm_OLEDragDrop({pcr, windows(local("a.log"))});
    EXPECT_EQ(state().Monitors.count(), 2);
    // Cancel drops the files that come after the configuration file too, not only that one.
    EXPECT_FALSE(windowOf(local("a.log")));

    dialogs.message(question, msg::Yes);
    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::No);
    // The configuration file holds nothing but its heading, so the window for a.log comes from the
    // drop, which goes on after loading.
    frame->MDIForm_OLEDragDrop({pcr, windows(local("a.log"))});
    EXPECT_EQ(frame->strCurrentFile(), pcr);
    EXPECT_TRUE(windowOf(local("a.log")));
}

TEST_F(FrameTest, DroppingLocalFilesOnTheFrameOpensThem)
{
    TempWorld::writeFile(local("dropped.log"), "dropped\r\n");
    QMimeData data;
    // The events keep only a pointer to this object, so it has to outlive both of them.
    data.setUrls({QUrl::fromLocalFile(local("dropped.log"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, where a scroll area such as QMdiArea gets its drops, and not to the
    // frame.
    QCoreApplication::sendEvent(frame->mdiArea->viewport(), &enter);
    // Qt delivers a drop only where the drag was accepted on entering. Events sent by hand skip
    // that rule, so it is checked here.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->mdiArea->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The window may open only after the drop event has returned, so it is waited for.
    ASSERT_TRUE(waitFor([&] { return windowOf(local("dropped.log")) != nullptr; }));
    EXPECT_EQ(windowOf(local("dropped.log"))->windowTitle(), windows(local("dropped.log")));
}

TEST_F(FrameTest, FileOpenFollowsTheChosenFile)
{
    TempWorld::writeFile(local("chosen.log"), "chosen\r\n");
    // No value stands for a cancelled dialog: nothing is opened and no box follows.
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), std::nullopt);
    frame->mnuOpen->trigger();
    EXPECT_EQ(state().Monitors.count(), 0);
    EXPECT_EQ(dialogs.asked().first().filter, QStringLiteral("All Files (*.*)|*.*|Log (*.log)|*.log|Dat (*.dat)|*.dat"));
    EXPECT_EQ(dialogs.asked().first().flags, 1);

    const QString missing = windows(local("missing.log"));
    // A chosen name that does not exist gives an error box and no window.
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), missing);
    dialogs.message(missing + QStringLiteral("\r\nDoes not exist."), msg::OK, QStringLiteral("Pellicor"), msg::Critical);
    frame->mnuOpen->trigger();
    EXPECT_EQ(state().Monitors.count(), 0);

    dialogs.openFile(QStringLiteral("Select a file to monitor: "), windows(local("chosen.log")));
    frame->mnuOpen->trigger();
    ASSERT_EQ(state().Monitors.count(), 1);
    // The tail window's File > Open is the frame's.
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), std::nullopt);
    // A cancelled choice is enough here: the queued dialog being used up shows that the action
    // reached the frame.
    state().Monitors.at(0)->mnuOpen->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(FrameTest, TheEmptyAreaOffersTheBackgroundColour)
{
    // Clicks on the empty area arrive at the viewport and not at the QMdiArea itself.
    QWidget* area = frame->mdiArea->viewport();
    frame->StatusBar1->setPanelText(1, QStringLiteral("busy"));
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(frame->StatusBar1->panelText(1), QStringLiteral("Ready."));

    QTest::mouseClick(area, Qt::RightButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitFor([&] { return frame->MDIRightClick->isVisible(); }));
    EXPECT_EQ(captions(frame->MDIRightClick), QStringList{QStringLiteral("&Background")});
    // An open popup menu would take the mouse and keyboard input of the steps that follow.
    frame->MDIRightClick->close();

    // Cancelled: the colour stays as it was, and the dialog must have started from it.
    dialogs.color(QString(), std::nullopt);
    frame->mnuBackground->trigger();
    EXPECT_EQ(frame->BackColor(), 0xE0E0E0u);
    EXPECT_EQ(dialogs.asked().last().flags, 3);
    EXPECT_EQ(dialogs.asked().last().color, QColor(0xE0, 0xE0, 0xE0));

    dialogs.color(QString(), QColor(0x10, 0x20, 0x30));
    frame->mnuBackground->trigger();
    // BackColor() is in Windows order, with red in the lowest byte: red 10, green 20 and blue 30
    // read as 302010.
    EXPECT_EQ(frame->BackColor(), 0x302010u);
    EXPECT_EQ(frame->mdiArea->background().color(), QColor(0x10, 0x20, 0x30));
    // With no tail window open the menu bar takes the frame's own colour.
    EXPECT_EQ(frame->menuBar()->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
}
