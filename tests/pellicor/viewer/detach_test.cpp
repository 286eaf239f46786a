// Detach and Spawn, and the free-standing window they make: what it takes
// over, that it lives outside the frame, its Open and Exit.
#include <QMenuBar>

#include "pellicor/filters/frmfilters.h"
#include "pellicor/viewer/frmfind.h"
#include "pellicor/viewer/sditarvik.h"
#include "pellicorfixture.h"
#include "platform/ui/twips.h"
#include "platform/ui/wincolor.h"

namespace msg = platform::ui::msg;
using pellicor::filters::FilterRow;
using pellicor::filters::RowStatus;
using pellicor::viewer::TailPane;

namespace {

class DetachTest : public PellicorTest {
protected:
    // A window on a.log with three filters (two have found something), its
    // own interval and its own format.
    frmTarvik* prepared()
    {
        TempWorld::writeFile(local("a.log"), "first\r\n");
        frmTarvik* window = open(local("a.log"));
        EXPECT_TRUE(waitFor([&] { return !text(window).isEmpty(); }));
        TailPane* pane = window->pane();
        for (const char* filter : {"one", "two", "three"}) {
            FilterRow row;
            row.filterString = QString::fromLatin1(filter);
            row.commandString = QStringLiteral("run ") + row.filterString;
            row.scheduleStart = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
            row.scheduleEnd = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
            row.subCharacters = QStringLiteral("%%");
            pane->filterRows().append(row);
        }
        pane->filterRows().setActivity(0, 4, QDateTime::currentDateTime(), RowStatus::Started);
        pane->filterRows().setActivity(2, 1, QDateTime::currentDateTime(), RowStatus::Started);
        pane->setOwnPollInterval(Poll * 2);
        pane->lstLog->setBackColor(QColor(0, 0, 128));
        pane->mSelColor = 0x0000FF;
        pane->mSelFontName = QStringLiteral("DejaVu Sans Mono");
        pane->mSelFontSize = 11;
        pane->mSelBold = true;
        pane->mSelItalic = true;
        pane->mSelUnderline = true;
        pane->mSelStrikeThru = true;
        window->showNormal();
        window->resize(420, 260);
        return window;
    }

    static QString text(const SDITarvik* window) { return window->pane()->lstLog->text(); }
    using PellicorTest::text;

    static SDITarvik* onlyFreeStanding()
    {
        const QList<SDITarvik*> all = SDITarvik::windows();
        return all.size() == 1 ? all.first() : nullptr;
    }
};

}  // namespace

TEST_F(DetachTest, DetachMovesTheWindowOutOfTheFrameWithItsSettingsAndFilters)
{
    frmTarvik* window = prepared();
    const QList<FilterRow> rows = window->pane()->filterRows().rows();
    const QSize size = window->size();
    const QString caption = window->windowTitle();
    QPointer<frmTarvik> detached(window);

    window->mnuDetach->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(detached);
    EXPECT_EQ(state().Monitors.count(), 0);
    SDITarvik* free = onlyFreeStanding();
    ASSERT_TRUE(free);
    EXPECT_TRUE(free->isVisible());
    EXPECT_EQ(free->windowTitle(), caption);
    TailPane* pane = free->pane();
    EXPECT_EQ(pane->strFileName(), windows(local("a.log")));

    // The rows in their order, without what they found.
    ASSERT_EQ(pane->filterRows().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FilterRow& copied = pane->filterRows().at(i);
        EXPECT_EQ(copied.savedColumns(), rows[i].savedColumns());
        EXPECT_EQ(copied.count, 0);
        EXPECT_FALSE(copied.lastUpdated.isValid());
        EXPECT_EQ(copied.status, RowStatus::None);
    }
    EXPECT_EQ(pane->lstLog->backColor(), QColor(0, 0, 128));
    EXPECT_EQ(pane->mSelColor, 0x0000FFu);
    EXPECT_EQ(pane->mSelFontName, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(pane->mSelFontSize, 11);
    EXPECT_TRUE(pane->mSelBold && pane->mSelItalic);
    EXPECT_FALSE(pane->mSelUnderline || pane->mSelStrikeThru);  // not carried
    EXPECT_EQ(pane->pollInterval(), Poll * 2);

    // Beside the frame: 500 twips left of it, level with its top, the window's size.
    const QRect frameRect = frame->frameGeometry();
    EXPECT_EQ(free->pos(), QPoint(frameRect.left() - platform::ui::toPixelsX(500), frameRect.top()));
    EXPECT_EQ(free->size(), size);

    // It reads the file's end itself and follows it, appending in the window's format.
    ASSERT_TRUE(waitFor([&] { return text(free) == QStringLiteral("first\n"); }));
    write(local("a.log"), {QStringLiteral("append:") + hex("second\r\n")});
    ASSERT_TRUE(waitFor([&] { return text(free) == QStringLiteral("first\nsecond\n"); }));
    pane->lstLog->setSelStart(pane->lstLog->textLength() - 2);
    EXPECT_EQ(pane->lstLog->selColor(), QColor(255, 0, 0));
    EXPECT_TRUE(pane->lstLog->selBold());
    EXPECT_TRUE(pane->lstLog->selItalic());
    EXPECT_FALSE(pane->lstLog->selUnderline());
}

TEST_F(DetachTest, SpawnCopiesTheWindowAndBothFollowTheFile)
{
    frmTarvik* window = prepared();
    window->mnuSpawn->trigger();
    ASSERT_EQ(windowOf(local("a.log")), window);
    EXPECT_FALSE(window->bSpawn);
    SDITarvik* free = onlyFreeStanding();
    ASSERT_TRUE(free);
    EXPECT_EQ(window->pane()->filterRows().at(0).count, 4);  // the tail window keeps what its rows found
    EXPECT_EQ(free->pane()->filterRows().at(0).count, 0);
    EXPECT_TRUE(window->pane()->Poller->isActive());

    write(local("a.log"), {QStringLiteral("append:") + hex("more\r\n")});
    ASSERT_TRUE(waitFor([&] {
        return text(window) == QStringLiteral("first\nmore\n") && text(free) == QStringLiteral("first\nmore\n");
    }));

    // A second Spawn makes a second free-standing window; a Detach after
    // Spawn closes the tail window.
    window->mnuSpawn->trigger();
    EXPECT_EQ(SDITarvik::windows().size(), 2);
    window->mnuDetach->trigger();
    EXPECT_EQ(SDITarvik::windows().size(), 3);
    EXPECT_EQ(state().Monitors.count(), 0);
}

TEST_F(DetachTest, FreeStandingWindowsOutliveCloseAllTheConfigurationAndTheFrame)
{
    frmTarvik* window = prepared();
    window->mnuSpawn->trigger();
    SDITarvik* free = onlyFreeStanding();
    ASSERT_TRUE(free);
    QPointer<SDITarvik> alive(free);

    // Close All leaves it.
    window->mnuCloseAll->trigger();
    EXPECT_EQ(state().Monitors.count(), 0);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(free->isVisible());

    // Saving with only free-standing windows writes nothing.
    dialogs.saveFile(QStringLiteral("Save Configuration: "), windows(local("only.pcr")));
    frame->mnuSaveConfig->trigger();
    EXPECT_FALSE(QFileInfo::exists(local("only.pcr")));

    // Loading a configuration leaves it.
    TempWorld::writeFile(local("b.log"), "b\r\n");
    TempWorld::writeFile(local("b.pcr"), (QStringLiteral("#--- PELLICOR CONFIGURATION FILE ---\r\nMonitor=") +
                                          windows(local("b.log")) + QStringLiteral("\r\nWindowState=0\r\n"))
                                             .toUtf8());
    dialogs.openFile(QStringLiteral("Select a Configuration to open: "), windows(local("b.pcr")));
    frame->mnuGetConfig->trigger();
    EXPECT_EQ(state().Monitors.count(), 1);
    ASSERT_TRUE(alive);

    // Closing the frame leaves it, and it goes on following its file.
    dialogs.message(QStringLiteral("Save Current Configuration?"), msg::No);
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(state().Monitors.count(), 0);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(free->isVisible());
    write(local("a.log"), {QStringLiteral("append:") + hex("after the frame\r\n")});
    ASSERT_TRUE(waitFor([&] { return text(free).endsWith(QStringLiteral("after the frame\n")); }));

    // Exit closes that window only.
    free->mnuExit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

TEST_F(DetachTest, OpenMakesAFreeStandingWindowFollowAnotherFile)
{
    frmTarvik* window = prepared();
    window->mnuDetach->trigger();
    SDITarvik* free = onlyFreeStanding();
    ASSERT_TRUE(free);
    ASSERT_TRUE(waitFor([&] { return !text(free).isEmpty(); }));
    free->pane()->mnuFind->trigger();
    QPointer<frmFind> find = free->pane()->findDialog();
    ASSERT_TRUE(find);
    free->pane()->mnuFilters->trigger();
    QPointer<frmFilters> editor = free->pane()->filterEditor();
    ASSERT_TRUE(editor);

    // A file that does not exist: the message, and the window goes on.
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), windows(local("missing.log")));
    dialogs.message(windows(local("missing.log")) + QStringLiteral("\r\nDoes not exist."), msg::OK,
                    QStringLiteral("Pellicor"), msg::Critical);
    free->mnuOpen->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.asked().first().filterIndex, 1);
    EXPECT_EQ(free->pane()->strFileName(), windows(local("a.log")));
    EXPECT_TRUE(free->pane()->Poller->isActive());
    EXPECT_TRUE(find);

    // Cancelled: the same.
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), std::nullopt);
    free->mnuOpen->trigger();
    EXPECT_TRUE(free->pane()->Poller->isActive());

    // Another file: its end is shown, the filters, their editor and the find dialog go, and
    // the window polls at the program's interval again.
    QByteArray big;
    for (int i = 0; i < 3000; ++i)
        big += "line " + QByteArray::number(i) + "\r\n";
    TempWorld::writeFile(local("c.log"), big);
    dialogs.openFile(QStringLiteral("Select a file to monitor: "), windows(local("c.log")));
    free->mnuOpen->trigger();
    EXPECT_EQ(free->windowTitle(), windows(local("c.log")));
    EXPECT_EQ(free->pane()->filterRows().size(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find);
    EXPECT_FALSE(free->pane()->FindFormLoaded);
    EXPECT_FALSE(editor && editor->isVisible());
    EXPECT_FALSE(free->pane()->FilterFormLoaded);
    ASSERT_TRUE(waitFor([&] { return text(free).endsWith(QStringLiteral("line 2999\n")); }));
    EXPECT_FALSE(text(free).contains(QStringLiteral("first")));
    EXPECT_FALSE(text(free).startsWith(QStringLiteral("line 0\n")));  // the end, not the whole file
    EXPECT_EQ(free->pane()->pollInterval(), Poll);
}
