// The frame's start-up: the command line, the first-run marker and the
// control file through which Quorvane hands over files.
#include <QFileInfo>

#include <sys/stat.h>

#include "pellicor/viewer/core/controlchannel.h"
#include "pellicorfixture.h"

using namespace pellicor::viewer;

namespace msg = platform::ui::msg;

namespace {

// Runs the fixture's frame through its start and checks the result in the shared state, the
// windows, the marker and the dialogs. Tests of the arguments alone call ParseCommandLine; those
// that need the control file call MDIForm_Load, which also parses its arguments. An expected box
// is announced with dialogs.message before the call that raises it. Handed-over paths are taken up
// later from the event loop, so after handOver a test waits for a window before it checks anything
// else.
class StartupTest : public PellicorTest {
protected:
    QString marker() const { return world.appData() + QStringLiteral("/Pellicor.FIRST"); }
    // The name is built from this process's id, because the frame under test runs inside the test
    // program itself.
    QString controlFile() const
    {
        return world.appData() + QLatin1Char('/') + ControlChannel::fileName(QCoreApplication::applicationPid());
    }
    // Appends to the control file as Quorvane does.
    void handOver(const QByteArray& text)
    {
        // The file closes when it leaves scope, so the text is written out before the caller
        // starts to wait. A failed open ends this helper but not the test that called it.
        QFile file(controlFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(text);
    }
};

}  // namespace

TEST_F(StartupTest, WithoutArgumentsTheFrameFollowsNothingAndOpensItsControlFile)
{
    ASSERT_TRUE(frame->MDIForm_Load({}));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Pellicor v1.0.0"));
    EXPECT_EQ(state().PollInterval, 750);
    EXPECT_EQ(state().Monitors.count(), 0);
    EXPECT_EQ(state().strControlFile, controlFile());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(controlFile()).constData(), &st), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner and nothing
    // to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(frame->BackColor(), 0xE0E0E0u);
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(StartupTest, HelpShowsTheUsageAndEndsTheProgram)
{
    for (const char* help : {"/?", "help", "/HELP", "?"}) {
        SCOPED_TRACE(help);
        // A new start each time: the frame closed at the last one.
        state().bUnloadingAll = false;
        // The state outlives the frame, hence the reset above. The new frame is built before the
        // assignment destroys the old one, so both exist for a moment.
        frame = std::make_unique<MDITarvik>();
        frame->setWindowTitle(QStringLiteral("Pellicor v1.0.0"));
        // Shown first, so that being invisible after the parse means the frame was closed.
        frame->show();
        dialogs.message(QStringLiteral("Usage: Pellicor /POLL=mSecs\r\n"
                                       "Where: mSecs specifies the file size polling interval in milliseconds."),
                        msg::OK, QStringLiteral("Pellicor v1.0.0"), msg::Information);
        // False tells the caller that the start must not go on.
        EXPECT_FALSE(frame->ParseCommandLine({QString::fromLatin1(help)}));
        EXPECT_FALSE(frame->isVisible());
    }
    EXPECT_FALSE(QFileInfo::exists(controlFile()));
}

TEST_F(StartupTest, OneFileIsFollowedAtThePollIntervalGiven)
{
    TempWorld::writeFile(local("app.log"), "tail\r\n");
    TempWorld::writeFile(local("Helpdesk/help me.log"), "help\r\n");
    // Options are read in either case and may share an argument, split at semicolons; the last one
    // wins, so 300 then 400 gives 400. Quotes around a path are dropped. The last case arrives in
    // pieces, the first ending in "Helpdesk/help", which must be joined to "me.log" and not taken
    // for a request for help.
    const struct {
        QStringList arguments;
        QString file;
        int interval;
    } cases[] = {
        {{windows(local("app.log"))}, local("app.log"), 750},
        {{QStringLiteral("/POLL=250"), local("app.log")}, local("app.log"), 250},
        {{QLatin1Char('"') + local("app.log") + QLatin1Char('"'), QStringLiteral("/poll=300;/POLL=400")},
         local("app.log"), 400},
        // Words of a path with blanks, as a shell splits them; a folder named like help.
        {local("Helpdesk/help me.log").split(QLatin1Char(' ')), local("Helpdesk/help me.log"), 750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char('|')).toStdString());
        // Without this, the window of an earlier case would still be counted, and the last case
        // would find two monitors.
        frame->closeAll();
        ASSERT_TRUE(frame->ParseCommandLine(c.arguments));
        // The last case expects 750 right after one that set 400: each parse starts from the
        // default again.
        EXPECT_EQ(state().PollInterval, c.interval);
        frmTarvik* window = windowOf(c.file);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->pane()->pollInterval(), c.interval);
        EXPECT_EQ(state().Monitors.count(), 1);
    }
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(StartupTest, AnIntervalOutOfRangeKeepsTheDefaultAndSaysSo)
{
    dialogs.message(QStringLiteral("/POLL=0, /POLL=abc: not a polling interval (1 to 65535 milliseconds).\r\n"
                                   "Polling every 750 milliseconds."),
                    msg::OK, QStringLiteral("Pellicor v1.0.0"), msg::Exclamation);
    // 0 lies below the range and "abc" is no number; both are gathered into a single box, and the
    // parse still succeeds.
    ASSERT_TRUE(frame->ParseCommandLine({QStringLiteral("/POLL=0;/POLL=abc")}));
    EXPECT_EQ(state().PollInterval, 750);
}

TEST_F(StartupTest, AMissingFileIsReportedAndTheFirstRunHelpWaits)
{
    TempWorld::writeFile(marker(), {});
    const QString missing = windows(local("missing.log"));
    dialogs.message(missing + QStringLiteral("\r\nDoes not exist."), msg::OK, QStringLiteral("Pellicor"), msg::Critical);
    // A missing file does not stop the start: the load returns true and the control file is still
    // made, but the marker stays.
    ASSERT_TRUE(frame->MDIForm_Load({missing}));
    EXPECT_EQ(state().Monitors.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(marker()));
    EXPECT_TRUE(QFileInfo::exists(controlFile()));
}

TEST_F(StartupTest, TheFirstRunMarkerIsDeletedOnceTheStartUpReachesIt)
{
    TempWorld::writeFile(marker(), {});
    TempWorld::writeFile(local("app.log"), "x");
    ASSERT_TRUE(frame->ParseCommandLine({local("app.log")}));
    EXPECT_FALSE(QFileInfo::exists(marker()));

    // A marker that is a folder is no marker.
    QDir().mkpath(marker());
    ASSERT_TRUE(frame->ParseCommandLine({}));
    EXPECT_TRUE(QFileInfo(marker()).isDir());
}

TEST_F(StartupTest, AConfigurationFileOnTheCommandLineIsAskedAbout)
{
    TempWorld::writeFile(marker(), {});
    // The upper-case suffix must be recognised too. The file holds its heading and no Monitor=
    // line, so loading it opens no window.
    TempWorld::writeFile(local("setup.PCR"), "#--- PELLICOR CONFIGURATION FILE ---\r\n");
    const QString pcr = windows(local("setup.PCR"));
    const QString question = QStringLiteral("Do you want to load configration file?\r\n") + pcr +
                             QStringLiteral("\r\n\r\n(Clicking No will monitor it instead)");
    dialogs.message(question, msg::No, QStringLiteral("Pellicor v1.0.0"), msg::YesNo | msg::Question);
    ASSERT_TRUE(frame->ParseCommandLine({pcr}));
    EXPECT_TRUE(windowOf(local("setup.PCR")));
    EXPECT_EQ(frame->strCurrentFile(), pcr);

    // Removes the window opened by the No answer, so that the count of 0 below speaks for Yes
    // alone.
    frame->closeAll();
    dialogs.message(question, msg::Yes);
    ASSERT_TRUE(frame->ParseCommandLine({pcr}));
    EXPECT_EQ(state().Monitors.count(), 0);
    // Neither answer reaches the first-run help.
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(StartupTest, HandedOverFilesAreLoadedWholeAndFollowed)
{
    ASSERT_TRUE(frame->MDIForm_Load({QStringLiteral("/POLL=20")}));
    QByteArray content;
    // These lines come to 78,890 bytes.
    for (int i = 0; i < 5000; ++i)
        content += "copy line " + QByteArray::number(i) + "\r\n";
    TempWorld::writeFile(local("copy one.log"), content);
    TempWorld::writeFile(local("report.log"), "report\r\n");
    const QString copy = windows(local("copy one.log"));
    handOver(copy.toUtf8() + "\r\n");
    ASSERT_TRUE(waitFor([&] { return windowOf(local("copy one.log")) != nullptr; }));
    frmTarvik* window = windowOf(local("copy one.log"));
    EXPECT_EQ(window->windowTitle(), copy);
    // Loaded whole, not only its end.
    EXPECT_EQ(text(window), QString::fromUtf8(content).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // The same file again only brings its window forward; two at once both open.
    handOver(windows(local("report.log")).toUtf8() + "\r\n" + copy.toUtf8() + "\r\n");
    ASSERT_TRUE(waitFor([&] { return windowOf(local("report.log")) != nullptr; }));
    // The copy is named last, so it ends up in front of the report opened just before it.
    ASSERT_TRUE(waitFor([&] { return frame->mdiArea->activeSubWindow() == window; }));
    EXPECT_EQ(state().Monitors.count(), 2);
    EXPECT_EQ(text(window).count(QStringLiteral("copy line 0\n")), 1);

    // After Close All the channel still opens windows.
    frame->closeAll();
    handOver(copy.toUtf8() + "\r\n");
    ASSERT_TRUE(waitFor([&] { return windowOf(local("copy one.log")) != nullptr; }));
}

TEST_F(StartupTest, ABadHandOverIsReportedAndTheChannelGoesOn)
{
    ASSERT_TRUE(frame->MDIForm_Load({QStringLiteral("/POLL=20")}));
    const QString fifo = local("pipe");
    // A plain open for reading would block on this pipe, as nothing ever writes to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = windows(local("missing.log"));
    dialogs.message(QStringLiteral("Can't position ") + windows(fifo) +
                    QStringLiteral("\r\nNot a regular file (a pipe, device or socket)"));
    dialogs.message(QStringLiteral("Can't position ") + missing + QStringLiteral("\r\nNo such file or directory"));
    dialogs.message(QStringLiteral("Can't position Z:\\a\\..\\b.log"));
    TempWorld::writeFile(local("good.log"), "good\r\n");
    handOver(windows(fifo).toUtf8() + "\r\n" + missing.toUtf8() + "\r\nZ:\\a\\..\\b.log\r\n" +
             windows(local("good.log")).toUtf8() + "\r\n");
    // The good file comes last in the hand-over, so its window shows that the bad entries before
    // it did not stop the reading.
    ASSERT_TRUE(waitFor([&] { return windowOf(local("good.log")) != nullptr; }));
    EXPECT_EQ(text(windowOf(local("good.log"))), QStringLiteral("good\n"));
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(frame->controlChannel()->isActive());
}

TEST_F(StartupTest, AHandOverLongerThanAnyPathIsReportedAndDropped)
{
    ASSERT_TRUE(frame->MDIForm_Load({QStringLiteral("/POLL=20")}));
    TempWorld::writeFile(local("good.log"), "good\r\n");
    dialogs.message(QStringLiteral(" and was dropped: no path is longer than 4097 characters."), msg::OK,
                    QStringLiteral("Pellicor v1.0.0"), msg::Exclamation);
    // 2 << 20 is 2,097,152 characters, far above the limit of 4097. The line break after them ends
    // what is dropped, so the next path is read on its own.
    handOver(QByteArray(2 << 20, 'x') + "\r\n" + windows(local("good.log")).toUtf8() + "\r\n");
    ASSERT_TRUE(waitFor([&] { return windowOf(local("good.log")) != nullptr; }));
    EXPECT_EQ(state().Monitors.count(), 1);
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(StartupTest, AControlFileThatCannotBeMadeIsReportedAndTheViewerRunsWithoutOne)
{
    // The data folder is a file: nothing can be made in it.
    QDir(world.appData()).removeRecursively();
    TempWorld::writeFile(world.appData(), "not a folder");
    // Error 20 is ENOTDIR on Linux: a part of the path that should be a folder is a file.
    dialogs.message(QStringLiteral("FindProcessID: Error 20\r\n\r\nNot a directory\r\n"), msg::OK,
                    QStringLiteral("Pellicor v1.0.0"), msg::Critical);
    ASSERT_TRUE(frame->MDIForm_Load({}));
    EXPECT_TRUE(state().strControlFile.isEmpty());
    // The channel is null in this state although the load succeeded, so code that uses it has to
    // check first.
    EXPECT_FALSE(frame->controlChannel());
}
