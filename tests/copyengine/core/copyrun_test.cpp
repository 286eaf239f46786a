// The copy run on a temporary network folder: copies, backups and deletes
// compared byte for byte, failing nodes, the failure protocol, abort, the
// unattended run and the copy log.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/fulldisk.h"
#include "common/tempworld.h"
#include "copyengine/copyworld.h"
#include "fakehost.h"
#include "fifowatch.h"
#include "platform/core/network.h"
#include "platform/core/paths.h"
#include "platform/core/winerror.h"
#include "quorvane/copyengine/core/copyrun.h"
#include "quorvane/copyplan/core/copyplan.h"

using copyengine::ItemState;
using copyplan::CopyPlan;

namespace {

// The run is given this Windows spelling, while logText() and the tests that remove or prefill the
// log reach the same file as "/Logs/QVN_1_test.log" under world.driveC(). The two spellings have
// to change together, or the tests would read a file the run does not write.
const QString kLog = "C:\\Logs\\QVN_1_test.log";

// gtest builds a new fixture for each test, so the folder tree, the host and the plan start fresh
// there. A test fills the plan, sets how the host answers, calls run(), then compares the files on
// the shares, what the host recorded and the log text. Tests that loop over cases stay in one
// fixture and have to reset the host, the log and the folders themselves.
class CopyRunTest : public ::testing::Test {
protected:
    // DENIED is a node whose connection is refused with error 5, "Access is denied." in Windows
    // terms. The Logs folder has to exist before a run starts, since a run whose log can't be
    // opened touches no node.
    CopyRunTest()
    {
        copytest::addCorp(world);
        world.addNode("CORP", "DENIED", "connect_error=5\n");
        QDir().mkpath(world.driveC() + "/Logs");
    }

    QString source(const QString& name, const QByteArray& bytes) { return copytest::source(world, name, bytes); }
    QString share(const QString& node) const { return copytest::share(world, node); }

    // Each call makes a new CopyRun on the same host, so what the host remembers, such as the
    // nodes already tried, carries over to a second call in the same test. The answer of openLog()
    // is dropped and run() is called either way; a test that cares looks at logOpened in the
    // result.
    copyengine::RunResult run(const QList<copyplan::Node>& nodes, bool deleteMode = false, bool backup = false,
                              const QString& logPath = kLog)
    {
        copyengine::RunSettings settings;
        settings.deleteMode = deleteMode;
        settings.backup = backup;
        // The caption, node and user come back in the log's header: "Quorvane", then "Started on:
        // HOST By: ANN". Tests compare these texts, so a change here has to be made there too.
        settings.caption = "Quorvane";
        settings.localNode = "HOST";
        settings.userName = "ANN";
        settings.copyLogPath = logPath;
        copyengine::CopyRun run(host, settings);
        run.openLog();
        run.run(nodes);
        return run.result();
    }

    QString logText() const { return QString::fromUtf8(TempWorld::readFile(world.driveC() + "/Logs/QVN_1_test.log")); }

    // Temporary files a copy may have left anywhere in the network folder.
    QStringList leftovers() const
    {
        QStringList found;
        // QDir::Hidden is needed because the temporary names begin with a dot, as in
        // ".a.txt.qvn1x7k.tmp"; without it the walk would pass them over and the list would be
        // empty whatever a copy left behind.
        QDirIterator it(world.network(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(".tmp"))
                found << path;
        }
        return found;
    }

    TempWorld world;
    FakeHost host;
    CopyPlan plan;
};

TEST_F(CopyRunTest, CopiesEverySourceIntoItsFoldersOnEveryNodeMakingMissingFolders)
{
    // 3 MiB and 17 bytes, 3145745 in all, is no multiple of a usual block size, so a copy done in
    // blocks ends with a short one. The fill repeats after 251 bytes (index 1 gives 7919 % 251 =
    // 138), which fits no power-of-two block either, so a lost, doubled or swapped block shows in
    // the comparison.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) % 251);
    const QString a = source("a.txt", "alpha");
    const QString b = source("b.bin", big);
    const QString e = source("empty.txt", "");
    QDir().mkpath(share("BOREAS") + "/Apps");
    // The old content has 29 characters and the new one 5. A copy that wrote over the file without
    // shortening it would leave the old tail, and the comparison with "alpha" would fail.
    TempWorld::writeFile(share("BOREAS") + "/Apps/a.txt", "an older alpha that is longer");
    plan.addNode("\\\\ATLAS");
    plan.addNode("\\\\BOREAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", a);
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", b);
    // The run's folder command, states and history are expected with the closing backslash added.
    plan.addSource("\\\\ATLAS", "\\C$\\Tools\\Bin", e);  // no final backslash
    plan.addSource("\\\\BOREAS", "\\C$\\Apps\\", a);

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/a.txt"), "alpha");
    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/b.bin"), big);
    EXPECT_TRUE(QFileInfo(share("ATLAS") + "/Tools/Bin/empty.txt").isFile());
    EXPECT_EQ(TempWorld::readFile(share("BOREAS") + "/Apps/a.txt"), "alpha");
    // One command per missing folder: Apps on ATLAS is made once although two sources go there,
    // and BOREAS has none because its Apps folder was made above.
    EXPECT_EQ(host.folderCommands, QStringList({"\\\\ATLAS\\C$\\Apps\\", "\\\\ATLAS\\C$\\Tools\\Bin\\"}));
    EXPECT_EQ(host.checked, QStringList({"\\\\ATLAS", "\\\\BOREAS"}));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.filesDone, 4);
    // The empty file counts as a file but adds no bytes, so four files give 5 + 3145745 + 0 + 5 =
    // 3145755.
    EXPECT_EQ(result.bytesDone, 5 + big.size() + 0 + 5);
    EXPECT_EQ(host.progress, QList<qint64>({1, 2, 3, 4}));
    // The percentage follows the number of sources and not their bytes: b.bin holds nearly all the
    // bytes and still moves it by 25. The last of the four stands at 99, not 100.
    EXPECT_EQ(host.percents, QList<int>({25, 50, 75, 99}));
    for (const copyplan::Node& node : plan.nodes())
        for (const copyplan::Folder& folder : node.folders) {
            EXPECT_EQ(host.states.value(CopyPlan::folderKey(node, folder)), ItemState::FolderFinished);
            for (const QString& s : folder.sources)
                EXPECT_EQ(host.states.value(CopyPlan::sourceKey(node, folder, s)), ItemState::Done);
        }
    const QString history = host.historyText();
    EXPECT_TRUE(history.contains("CREATED FOLDER: \\\\ATLAS\\C$\\Tools\\Bin\\")) << history.toStdString();
    EXPECT_TRUE(history.contains("Copying: \r\n" + e + "\r\nTo: \\\\ATLAS\\C$\\Tools\\Bin\\"));
    // contains() on a string list compares whole entries, so the padding between the name and the
    // arrow has to match to the space.
    EXPECT_TRUE(host.statuses.contains("b.bin                 ->  \\\\ATLAS"));
    EXPECT_TRUE(host.statuses.last().startsWith(QLocale::system().toString(result.bytesDone) + " bytes at "));
}

// The copy log of a run: header, the lines of each source, the summary;
// the date and time lines are compared by their lead only.
TEST_F(CopyRunTest, CopyLogHoldsTheHeaderTheLinesOfEachSourceAndTheSummary)
{
    const QString a = source("a.txt", "abc");
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", a);
    run(plan.nodes());
    run(plan.nodes());  // a second run appends its own blocks

    // The log ends with a line break, so the split yields one more empty string at the end; it is
    // the single "" added to the expected lists below.
    QStringList lines = logText().split("\r\n");
    for (QString& line : lines) {
        for (const char* lead : {"\tAt: ", "\tFinshed at:  "})
            if (line.startsWith(lead))
                line = QString(lead) + "<when>";
        // The rate is that of the true active time (a test of its own).
        if (QRegularExpression("^\tat [0-9,]+\\.\\d\\d bytes per second\\.$").match(line).hasMatch())
            line = "\tat <rate>";
    }
    // The blocks one run appends, line by line. The run time and the active time are not replaced
    // by a placeholder, so the comparison counts on a run of three bytes staying under a second.
    const QStringList oneRun = {"",
                                "\tQuorvane",
                                "\tStarted on: HOST By: ANN",
                                "\tAt: <when>",
                                "",
                                "Copying: ",
                                a,
                                "To: \\\\ATLAS\\C$\\Apps\\",
                                "CREATED FOLDER: ",
                                "\\\\ATLAS\\C$\\Apps\\",
                                "Success.",
                                "",
                                "\tQuorvane",
                                "\tFinshed at:  <when>",
                                "\tRun time:    00:00:00",
                                "\tActive time: 00:00:00",
                                "",
                                "\tCopied 3 source bytes (1 files)",
                                "\tat <rate>",
                                QString(60, '_'),
                                ""};
    // The first run made the Apps folder, so the second one finds it and writes no "CREATED
    // FOLDER" lines. indexOf() looks for the whole line, so the second removal takes the bare
    // folder path and leaves the "To: " line that holds the same path.
    QStringList secondRun = oneRun;
    secondRun.removeAt(secondRun.indexOf("CREATED FOLDER: "));
    secondRun.removeAt(secondRun.indexOf("\\\\ATLAS\\C$\\Apps\\"));
    EXPECT_EQ(lines, oneRun + secondRun + QStringList{""});

    // The history's summary: six bold dark blue entries.
    const QList<FakeHost::Entry> tail = host.history.mid(host.history.size() - 6);
    QStringList texts;
    for (const FakeHost::Entry& entry : tail) {
        texts << entry.text;
        EXPECT_TRUE(entry.bold);
        EXPECT_EQ(entry.color, copyengine::HeadingColor);
    }
    // An ASSERT ends the test here when the count differs, so texts[4] below is there to be read.
    ASSERT_EQ(texts.size(), 6);
    EXPECT_TRUE(QRegularExpression("^at [0-9,]+\\.\\d\\d bytes per second\\.$").match(texts[4]).hasMatch())
        << texts[4].toStdString();
    texts[4] = "<rate>";
    // The history differs from the log: no finish date, a rule of 40 underscores where the log has
    // 60, and line ends that belong to some of the entries.
    EXPECT_EQ(texts, QStringList({"\tQuorvane\r\n", "Run time:    00:00:00", "Active time: 00:00:00\r\n",
                                  "Copied 3 source bytes (1 files)", "<rate>", QString(40, '_') + "\r\n"}));
}

TEST_F(CopyRunTest, BackupsKeepTheOverwrittenFileBesideTheNewOne)
{
    const QString a = source("a.txt", "new");
    TempWorld::writeFile(share("ATLAS") + "/Apps/a.txt", "old");
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", a);
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("b.txt", "bee"));  // nothing to back up

    const copyengine::RunResult result = run(plan.nodes(), false, true);

    EXPECT_TRUE(result.complete());
    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/a.txt"), "new");
    // The pattern asks for a further dot after "a.txt", so the new file itself is not counted as a
    // backup.
    const QStringList backups = QDir(share("ATLAS") + "/Apps").entryList({"a.txt.*"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    // The backup's name is the old name with a stamp behind it; "a.txt.5Mar24_142530" would match.
    // The day may have one digit, the part after the underscore has six.
    EXPECT_TRUE(QRegularExpression("^a\\.txt\\.\\d{1,2}[A-Za-z]+\\d\\d_\\d{6}$").match(backups[0]).hasMatch())
        << backups[0].toStdString();
    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/" + backups[0]), "old");
    // b.txt was not on the node before, so the copy had nothing to keep and no backup may appear.
    EXPECT_EQ(QDir(share("ATLAS") + "/Apps").entryList({"b.txt.*"}, QDir::Files), QStringList());
    const QString backupPath = "\\\\ATLAS\\C$\\Apps\\" + backups[0];
    EXPECT_TRUE(host.historyText().contains("CREATED BACKUP: \r\n" + backupPath));
    EXPECT_TRUE(logText().contains("CREATED BACKUP: " + backupPath + "\r\n"));
    EXPECT_TRUE(host.statuses.contains("Created backup: " + backupPath));
}

TEST_F(CopyRunTest, DeleteModeBacksUpAndDeletesEveryCopyReadOnlyOnesTooAndCountsMissingOnes)
{
    // The local files are 7 bytes each and differ from the remote ones, so the byte count tells
    // which side was measured: 9 + 2 = 11 for the copies on the node, where the local files would
    // give 21.
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "local a"));
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("m.txt", "local m"));
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("r.txt", "local r"));
    // m.txt is left out on the node, so one of the three deletes finds nothing. It still succeeds:
    // it is reported as "Does not exist.", counts as a file done and adds no bytes.
    TempWorld::writeFile(share("ATLAS") + "/Apps/a.txt", "remote a!");
    TempWorld::writeFile(share("ATLAS") + "/Apps/r.txt", "ro");
    ASSERT_EQ(::chmod(QFile::encodeName(share("ATLAS") + "/Apps/r.txt").constData(), 0444), 0);

    const copyengine::RunResult result = run(plan.nodes(), true, true);

    EXPECT_TRUE(result.complete());
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/r.txt"));
    // The backups stay.
    const QStringList backups = QDir(share("ATLAS") + "/Apps").entryList(QDir::Files, QDir::Name);
    // Two and not three, because m.txt had no file to back up. The list is sorted by name, so the
    // first is the backup of a.txt.
    ASSERT_EQ(backups.size(), 2);
    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/" + backups[0]), "remote a!");
    EXPECT_EQ(result.filesDone, 3);
    EXPECT_EQ(result.bytesDone, 9 + 2);
    // A delete run makes no folders, so the host is not asked to run a single mkdir.
    EXPECT_EQ(host.folderCommands, QStringList());
    // In historyText() a bar stands between two entries, so this checks that "Success." is an
    // entry of its own, right after the one on the missing file.
    EXPECT_TRUE(host.historyText().contains("\r\n\\\\ATLAS\\C$\\Apps\\m.txt\r\nDoes not exist.\r\n|Success.\r\n"));
    EXPECT_TRUE(host.historyText().contains("Deleting: \r\n"));
    EXPECT_TRUE(logText().contains("\t\\\\ATLAS\\C$\\Apps\\m.txt Does not exist.\r\n\r\nSuccess.\r\n"));
    EXPECT_TRUE(logText().contains("\tDeleted 11 destination bytes (3 files)\r\n"));
    EXPECT_TRUE(host.statuses.contains("\\\\ATLAS               ->  m.txt"));
}

TEST_F(CopyRunTest, NodesWhoseCheckFailsAreSkippedAndWalkedWithoutACheckInLaterRuns)
{
    // The failing nodes stand before, between and after the first good one: GHOST does not exist,
    // CALLISTO is offline and DENIED refuses the connection. BOREAS comes last, so its copy shows
    // that a failed check skips that node and does not end the run.
    const QString a = source("a.txt", "alpha");
    for (const char* node : {"\\\\GHOST", "\\\\ATLAS", "\\\\CALLISTO", "\\\\DENIED", "\\\\BOREAS"}) {
        plan.addNode(node);
        plan.addSource(node, "\\C$\\Apps\\", a);
    }

    const copyengine::RunResult first = run(plan.nodes());

    EXPECT_EQ(host.checked, QStringList({"\\\\GHOST", "\\\\ATLAS", "\\\\CALLISTO", "\\\\DENIED", "\\\\BOREAS"}));
    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/a.txt"), "alpha");
    EXPECT_EQ(TempWorld::readFile(share("BOREAS") + "/Apps/a.txt"), "alpha");
    // The share of DENIED could be written to, as the second run shows; the failed check alone
    // keeps the first run away from it.
    EXPECT_FALSE(QFileInfo::exists(share("DENIED") + "/Apps"));
    for (const char* node : {"\\\\GHOST", "\\\\CALLISTO", "\\\\DENIED"}) {
        EXPECT_EQ(host.states.value(node), ItemState::Failed) << node;
        EXPECT_TRUE(logText().contains("\r\n\r\nCan't access Security Descriptor on node " + QString(node) + "\r\n\r\n"));
    }
    EXPECT_EQ(first.filesDone, 2);
    // A skipped node makes the run failed but not cancelled. The two flags are separate: cancelled
    // belongs to an Abort or to Cancel in a box.
    EXPECT_TRUE(first.failed);
    EXPECT_FALSE(first.cancelled);

    // The next run checks nobody again: the node that only refused the
    // connection is walked; the missing and the offline one fail their folder.
    host.checked.clear();
    // One answer for each box expected, and true is OK, which skips the folder and goes on. The
    // same host is kept on purpose here, as it remembers which nodes were tried; a new FakeHost
    // would have them checked again.
    host.answers = {true, true};
    run(plan.nodes());
    EXPECT_EQ(host.checked, QStringList());
    EXPECT_EQ(TempWorld::readFile(share("DENIED") + "/Apps/a.txt"), "alpha");
    ASSERT_EQ(host.boxes.size(), 2);
    EXPECT_TRUE(host.boxes[0].startsWith("Can't create folder: \r\n\\\\GHOST\\C$\\Apps\\\r\n\r\n"));
    EXPECT_TRUE(host.boxes[1].startsWith("Can't create folder: \r\n\\\\CALLISTO\\C$\\Apps\\\r\n\r\n"));
    EXPECT_TRUE(host.boxes[1].contains("offline"));
}

TEST_F(CopyRunTest, AReadOnlyDestinationFailsItsCopyAndOkSkipsTheRestOfTheFolder)
{
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "new a"));
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("b.txt", "new b"));
    plan.addSource("\\\\ATLAS", "\\C$\\Docs\\", source("c.txt", "new c"));
    TempWorld::writeFile(share("ATLAS") + "/Apps/a.txt", "read-only a");
    ASSERT_EQ(::chmod(QFile::encodeName(share("ATLAS") + "/Apps/a.txt").constData(), 0444), 0);
    // One answer for one box. With b.txt skipped and not tried, no second box may come up.
    host.answers = {true};

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/a.txt"), "read-only a");
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/b.txt"));
    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Docs/c.txt"), "new c");
    EXPECT_TRUE(leftovers().isEmpty());
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0], "Can't Copy \r\na.txt\r\nTo: \r\n\\\\ATLAS\\C$\\Apps\\a.txt\r\n\r\nAccess is denied.\r\n\r\n"
                             "Click OK to skip this Folder.\r\nClick Cancel to stop all transfers.");
    const copyplan::Node& node = plan.nodes()[0];
    const copyplan::Folder& apps = node.folders[0];
    EXPECT_EQ(host.states.value(CopyPlan::sourceKey(node, apps, apps.sources[0])), ItemState::Failed);
    EXPECT_EQ(host.states.value(CopyPlan::folderKey(node, apps)), ItemState::Failed);
    // The test asks whether a state was recorded at all. value() would return a default state for
    // a source that was skipped, which could not be told from a recorded one.
    EXPECT_FALSE(host.states.contains(CopyPlan::sourceKey(node, apps, apps.sources[1])));
    EXPECT_EQ(host.states.value(CopyPlan::folderKey(node, node.folders[1])), ItemState::FolderFinished);
    EXPECT_TRUE(logText().contains("\tCan't copy: a.txt\r\n\tTo: \\\\ATLAS\\C$\\Apps\\a.txt\r\n\tAccess is denied.\r\n"));
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.filesDone, 1);
    // Just c.txt got through, and "new c" is 5 bytes; the failed a.txt and the skipped b.txt add
    // neither a file nor bytes.
    EXPECT_EQ(result.bytesDone, 5);
}

TEST_F(CopyRunTest, CancelStopsAllTransfersAndTheNextNodeWritesTheCancelBlock)
{
    plan.addNode("\\\\ATLAS");
    plan.addNode("\\\\BOREAS");
    // The source is missing on the local side, so the failure comes at the copy itself, after the
    // node's check and the folder have passed.
    const QString missing = copytest::missingSource(world, "gone.txt");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", missing);
    plan.addSource("\\\\ATLAS", "\\C$\\Docs\\", source("c.txt", "c"));
    plan.addSource("\\\\BOREAS", "\\C$\\Apps\\", source("a.txt", "a"));
    // False is Cancel. Unlike OK, it ends more than the folder: the next folder of ATLAS is not
    // copied, and BOREAS is not even checked.
    host.answers = {false};

    const copyengine::RunResult result = run(plan.nodes());

    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_TRUE(host.boxes[0].startsWith("Can't Copy \r\ngone.txt\r\nTo: \r\n\\\\ATLAS\\C$\\Apps\\gone.txt\r\n\r\n"
                                         "The system cannot find the file specified.\r\n\r\n"));
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Docs/c.txt"));
    EXPECT_FALSE(QFileInfo::exists(share("BOREAS") + "/Apps"));
    EXPECT_EQ(host.checked, QStringList({"\\\\ATLAS"}));
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(logText().contains("\tThe system cannot find the file specified.\r\n\t*** COPY CANCELLED ***\r\n\r\n"
                                   "\tQuorvane\r\n"));
    EXPECT_TRUE(host.statuses.contains("Copy cancelled"));
    EXPECT_TRUE(host.historyText().contains("|Copy cancelled|"));
}

TEST_F(CopyRunTest, AbortStopsBeforeTheNextSourceAndTheSummaryCountsWhatWasDone)
{
    plan.addNode("\\\\ATLAS");
    plan.addNode("\\\\BOREAS");
    // Each file holds its own name as content, 5 bytes, so the two copied before the stop give the
    // 10 bytes of the summary.
    for (const char* name : {"1.txt", "2.txt", "3.txt"})
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source(name, name));
    plan.addSource("\\\\BOREAS", "\\C$\\Apps\\", source("4.txt", "4"));
    // Abort is pressed while the second source is shown.
    host.onYield = [this] {
        if (host.progress.size() == 2)
            host.abort = true;
    };

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_TRUE(QFileInfo::exists(share("ATLAS") + "/Apps/2.txt"));
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/3.txt"));
    EXPECT_FALSE(QFileInfo::exists(share("BOREAS") + "/Apps"));
    const copyplan::Node& atlas = plan.nodes()[0];
    // The folder keeps the state of work in progress, because its third source was never reached;
    // just a folder whose sources are all through is marked finished.
    EXPECT_EQ(host.states.value(CopyPlan::folderKey(atlas, atlas.folders[0])), ItemState::Working);
    EXPECT_EQ(result.filesDone, 2);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(logText().contains("Success.\r\n\r\n\t*** COPY CANCELLED ***\r\n\r\n"));
    EXPECT_TRUE(logText().contains("\tCopied 10 source bytes (2 files)\r\n"));
}

TEST_F(CopyRunTest, AbortBeforeTheFirstNodeWritesTheCancelBlockRightAfterTheHeader)
{
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("1.txt", "1"));
    // The flag is set before the run starts, so no node is entered and the cancel block follows
    // the header with no source lines between.
    host.abort = true;

    run(plan.nodes(), true);

    const QString log = logText();
    EXPECT_TRUE(QRegularExpression("By: ANN\r\n\tAt: [^\r]*\r\n\r\n\t\\*\\*\\* DELETE CANCELLED \\*\\*\\*\r\n\r\n\tQuorvane")
                    .match(log)
                    .hasMatch())
        << log.toStdString();
    // A run that did nothing shows a rate of 0.00, so the summary copes with an active time of
    // zero.
    EXPECT_TRUE(log.contains("\tDeleted 0 destination bytes (0 files)\r\n\tat 0.00 bytes per second.\r\n"));
    EXPECT_TRUE(host.statuses.contains("Delete cancelled"));
}

// Abort pressed while the console's mkdir runs is taken at the next source
// or folder: a source whose folder was made goes on to its transfer; one
// whose folder was not made fails (its empty output is no sign of success).
TEST_F(CopyRunTest, AbortDuringMkdirIsTakenAtTheNextSourceAndTheSourceKeepsItsOutcome)
{
    const QString a = source("a.txt", "alpha");
    // Each case sets whether the folder exists after mkdir and holds what must follow from it: the
    // state of the source, the count of files and the texts of the history and the log.
    struct Case {
        const char* what;
        bool made;
        ItemState sourceState;
        qint64 filesDone;
        const char* history;  // what the history says of the folder
        const char* logTail;  // the copy log from the folder's lines to the cancel block
    } cases[] = {
        {"the folder was made meanwhile", true, ItemState::Done, 1, "CREATED FOLDER: \\\\ATLAS\\C$\\Apps\\",
         "CREATED FOLDER: \r\n\\\\ATLAS\\C$\\Apps\\\r\nSuccess.\r\n\r\n\t*** COPY CANCELLED ***\r\n\r\n\tQuorvane\r\n"},
        {"mkdir gave no answer", false, ItemState::Failed, 0,
         "Can't create folder: \r\n\\\\ATLAS\\C$\\Apps\\\r\n\r\nmkdir gave no answer, and the folder does not exist.",
         "mkdir gave no answer, and the folder does not exist.\r\n\r\n\t*** COPY CANCELLED ***\r\n\r\n\tQuorvane\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder made in an earlier case has to go, or the run would find it, ask for no mkdir
        // and never reach the moment at which Abort is pressed.
        QDir(share("ATLAS") + "/Apps").removeRecursively();
        // Runs append to the log, so it is removed to keep the count of "Copying: " below to this
        // case alone.
        QFile::remove(world.driveC() + "/Logs/QVN_1_test.log");
        CopyPlan plan;  // a fresh plan for each case
        plan.addNode("\\\\ATLAS");
        plan.addNode("\\\\BOREAS");
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", a);
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("b.txt", "bee"));
        plan.addSource("\\\\BOREAS", "\\C$\\Apps\\", a);
        // A new host also clears the abort flag that the case before has set, and its record of
        // nodes already tried.
        host = FakeHost();
        host.makesFolders = c.made;
        host.duringMakeFolder = [this] { host.abort = true; };

        const copyengine::RunResult result = run(plan.nodes());

        EXPECT_TRUE(host.boxes.isEmpty());  // nothing is asked after Abort
        EXPECT_EQ(host.folderCommands, QStringList({"\\\\ATLAS\\C$\\Apps\\"}));
        EXPECT_EQ(QFileInfo(share("ATLAS") + "/Apps").isDir(), c.made);
        if (c.made)
            EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/a.txt"), "alpha");
        else
            EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/a.txt"));
        EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/b.txt"));
        EXPECT_FALSE(QFileInfo::exists(share("BOREAS") + "/Apps"));
        // One progress number means that b.txt was not even announced: Abort was taken between the
        // two sources, in either case.
        EXPECT_EQ(host.progress, QList<qint64>({1}));
        const copyplan::Node& atlas = plan.nodes()[0];
        const copyplan::Folder& apps = atlas.folders[0];
        EXPECT_EQ(host.states.value(CopyPlan::sourceKey(atlas, apps, apps.sources[0])), c.sourceState);
        EXPECT_NE(host.states.value(CopyPlan::folderKey(atlas, apps)), ItemState::FolderFinished);
        EXPECT_FALSE(host.states.contains(CopyPlan::sourceKey(atlas, apps, apps.sources[1])));

        EXPECT_TRUE(result.cancelled);
        // Cancelled is true in both cases, failed just where the folder was not made. The Abort
        // itself does not count as a failure.
        EXPECT_EQ(result.failed, !c.made);
        EXPECT_EQ(result.filesDone, c.filesDone);
        const QString history = host.historyText();
        EXPECT_TRUE(history.contains(c.history)) << history.toStdString();
        EXPECT_EQ(history.contains("|Success.\r\n|"), c.made) << history.toStdString();
        const QString log = logText();
        EXPECT_TRUE(log.contains(c.logTail)) << log.toStdString();
        EXPECT_EQ(log.count("Copying: "), 1);
        EXPECT_TRUE(log.contains(c.made ? "\tCopied 5 source bytes (1 files)\r\n" : "\tCopied 0 source bytes (0 files)\r\n"));
    }
}

TEST_F(CopyRunTest, AnUnattendedRunWritesItsFirstFailureToTheEventLogAndStops)
{
    // Without a user there is nobody to ask, so the first failure is not put in a box but written
    // to the event log, and the run ends as if all transfers were stopped. BOREAS, which would
    // have worked, is left alone.
    host.unattendedRun = true;
    plan.addNode("\\\\ATLAS");
    plan.addNode("\\\\BOREAS");
    const QString missing = copytest::missingSource(world, "gone.txt");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", missing);
    plan.addSource("\\\\BOREAS", "\\C$\\Apps\\", source("a.txt", "a"));

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_TRUE(host.boxes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(share("BOREAS") + "/Apps/a.txt"));
    EXPECT_FALSE(result.complete());
    const QStringList events = world.eventLogLines();
    // One entry for the failure and one for the summary, in that order; the run writes its summary
    // even when it stopped early.
    ASSERT_EQ(events.size(), 2) << events.join('\n').toStdString();
    // An entry is one line of four fields parted by tabs: the third is the event type (1 is an
    // error, 4 is information, as in Windows), the fourth the message.
    const QStringList error = events[0].split('\t');
    ASSERT_EQ(error.size(), 4);
    EXPECT_EQ(error[2], "1");
    // A message is kept on one line by escaping: a line break is written as the letters \r\n and
    // each backslash is doubled. The share \\ATLAS thus has four backslashes in the file, and
    // eight in this literal.
    EXPECT_EQ(error[3], "\\r\\n\\r\\nCan't Copy \\r\\ngone.txt\\r\\nTo: \\r\\n\\\\\\\\ATLAS\\\\C$\\\\Apps\\\\gone.txt\\r\\n"
                        "The system cannot find the file specified.");
    const QStringList info = events[1].split('\t');
    ASSERT_EQ(info.size(), 4);
    EXPECT_EQ(info[2], "4");
    EXPECT_TRUE(info[3].startsWith("\\r\\n\\r\\nFinshed at:  "));
    EXPECT_TRUE(info[3].contains("\\r\\n\\r\\nCopied 0 source bytes (0 files)\\r\\nat 0.00 bytes per second\\r\\n"
                                 "Please see:\\r\\nC:\\\\Logs\\\\QVN_1_test.log\\r\\nfor more details.\\r\\n\\r\\n"));
}

TEST_F(CopyRunTest, AnEmptyFolderIsDoneAtOnceAndTheNodesOtherFoldersFollow)
{
    plan.addNode("\\\\ATLAS");
    // A folder with no sources is marked finished without a look at the node, so it is not made on
    // the share either.
    plan.addFolder("\\\\ATLAS", "\\C$\\A\\");
    plan.addSource("\\\\ATLAS", "\\C$\\B\\", source("b.txt", "b"));

    run(plan.nodes());

    const copyplan::Node& node = plan.nodes()[0];
    EXPECT_EQ(host.states.value(CopyPlan::folderKey(node, node.folders[0])), ItemState::FolderFinished);
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/A"));
    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/B/b.txt"), "b");
}

// Names that would lead the run outside a node's share: each fails through
// the failure protocol and nothing is made or deleted anywhere.
TEST_F(CopyRunTest, NodeNamesAndFolderTextsThatLeaveTheShareFailAndTouchNothing)
{
    const QString a = source("a.txt", "a");
    // This file lies beside the nodes' shares, where a path that climbs out of one could lead. It
    // has to be unchanged after all six rounds.
    TempWorld::writeFile(world.network() + "/CORP/victim.txt", "keep");
    struct Case {
        const char* why;
        QString node;
        QString folder;
        QString expected;
    } cases[] = {
        {"a folder that climbs out", "\\\\ATLAS", "\\C$\\..\\..\\", "\"..\""},
        {"a folder without its leading backslash joins the node's name", "\\\\ATLAS", "C$\\Apps\\",
         "begins with a backslash"},
        {"a node name that is a path", "\\\\..", "\\C$\\", "Not a valid node name"},
    };
    for (bool deleteMode : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (deleteMode ? " (delete)" : " (copy)"));
            // The node is put together by hand, past addNode() and addFolder(), so the texts reach
            // the run exactly as written and the run itself has to refuse them.
            copyplan::Node node{c.node, {copyplan::Folder{c.folder, c.folder, {a}}}};
            host = FakeHost();
            // Marking the node as tried leaves out the check of its connection. A failed check
            // skips a node without a box, so the refusal of the name or folder, which is what this
            // test is about, would not be reached.
            host.tried = {c.node.toUpper()};
            host.answers = {true};
            run({node}, deleteMode);
            ASSERT_EQ(host.boxes.size(), 1);
            EXPECT_TRUE(host.boxes[0].contains(c.expected)) << host.boxes[0].toStdString();
            // The refusal comes at the first step that uses the path. A copy run meets it when it
            // makes the folder; a delete run makes none and meets it at the delete.
            EXPECT_TRUE(host.boxes[0].startsWith(deleteMode ? "Can't Delete " : "Can't create folder: "));
            EXPECT_TRUE(host.folderCommands.isEmpty());
        }
    }
    EXPECT_EQ(TempWorld::readFile(world.network() + "/CORP/victim.txt"), "keep");
    EXPECT_FALSE(QFileInfo::exists(world.network() + "/CORP/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(world.network() + "/a.txt"));
}

TEST_F(CopyRunTest, ACopyLogThatCannotBeOpenedIsReportedAndNoNodeIsTouched)
{
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "a"));
    host.answers = {true};

    // The folder in the path does not exist, so the log can't be made. The fixture's run() calls
    // CopyRun::run() all the same, and the checks below show that it leaves the nodes alone and
    // still writes its summary to the history.
    const copyengine::RunResult interactive = run(plan.nodes(), false, false, "C:\\NoSuchFolder\\QVN_1.log");

    EXPECT_FALSE(interactive.logOpened);
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_TRUE(host.boxes[0].startsWith("Can't create copy log: \r\nC:\\NoSuchFolder\\QVN_1.log\r\n\r\n"));
    EXPECT_TRUE(host.historyText().startsWith(host.boxes[0] + "\r\n|\tQuorvane\r\n|Run time:    "));
    EXPECT_TRUE(host.checked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps"));

    // A new host, since the first one has used up its answer and holds the box of the interactive
    // run.
    host = FakeHost();
    host.unattendedRun = true;
    copyengine::RunSettings settings;
    settings.copyLogPath = "";
    copyengine::CopyRun unattended(host, settings);
    // openLog() reports the failure by itself: the entry is there without a call to run(), and it
    // is the only one because no summary was written.
    EXPECT_FALSE(unattended.openLog());
    const QStringList events = world.eventLogLines();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].endsWith("\t1\t\\r\\n\\r\\nCan't create copy log: \\r\\n\\r\\nThe Logs folder is not available."))
        << events[0].toStdString();
}

// A copy log on a full disk: the first block that can't be written is
// reported with the path and the reason as a log that can't be made (a box
// and a history entry; unattended an error entry, and the transfers stop),
// and the log keeps only whole blocks.
TEST_F(CopyRunTest, ACopyLogThatCantBeWrittenIsReportedOnce)
{
    const QString a = source("a.txt", "alpha");
    const QString b = source("b.txt", "beta");
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", a);
    plan.addSource("\\\\ATLAS", "\\C$\\Other\\", b);
    const QString reason = platform::winerror::text(platform::winerror::FileTooLarge);
    const QString report = "Can't create copy log: \r\n" + kLog;
    // The log holds what the disk has room for.
    const QByteArray full(1000, '.');

    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "in the window");
        host = FakeHost();
        host.unattendedRun = unattended;
        host.answers = {true};
        // The event log is not replaced with the host, so it is removed to make events[0] the
        // first entry of this round.
        QFile::remove(world.eventLog());
        QDir(share("ATLAS")).removeRecursively();
        QDir().mkpath(share("ATLAS"));
        TempWorld::writeFile(world.driveC() + "/Logs/QVN_1_test.log", full);

        copyengine::RunResult result;
        {
            // The limit equals the 1000 bytes already in the log, so not one byte can be appended
            // to it, while the sources of 5 and 4 bytes still fit. Just the log fails, then. The
            // inner scope lifts the limit before the checks below.
            const FileSizeLimit fullDisk(full.size());
            result = run(plan.nodes());
        }
        EXPECT_FALSE(result.complete());
        EXPECT_EQ(TempWorld::readFile(world.driveC() + "/Logs/QVN_1_test.log"), full);
        const QStringList events = world.eventLogLines();
        if (unattended) {
            EXPECT_TRUE(host.boxes.isEmpty());
            ASSERT_FALSE(events.isEmpty());
            // The expected text is escaped as the event log does it, and the order matters:
            // backslashes first, then line breaks. The other way round, the backslashes of the new
            // \r\n letters would be doubled as well. replace() changes its string in place, so it
            // works on a copy of the report.
            EXPECT_TRUE(events[0].endsWith("\t1\t\\r\\n\\r\\n" + QString(report).replace("\\", "\\\\").replace("\r\n", "\\r\\n") +
                                           "\\r\\n" + reason))
                << events[0].toStdString();
            // Nothing more is copied once nothing can record it.
            EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/a.txt"));
            EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Other/b.txt"));
        } else {
            ASSERT_EQ(host.boxes.size(), 1);
            EXPECT_EQ(host.boxes[0], report + "\r\n\r\n" + reason);
            EXPECT_TRUE(host.historyText().contains(report + "\r\n\r\n" + reason));
            // Every later block fails to be written too, but the report comes once for the run.
            EXPECT_EQ(host.historyText().count("Can't create copy log"), 1);
            // In the window the run goes on; its history records it.
            EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Other/b.txt"), "beta");
        }
    }
}

// What is not a regular file never makes a run wait for it: a named pipe as
// a source, or as the destination file that a backup or a delete would
// read, fails through the failure protocol at once, with its reason, and
// is never opened.
TEST_F(CopyRunTest, ANamedPipeAsSourceOrDestinationFailsAtOnceWithItsReason)
{
    // The cases differ in which step meets the pipe first. With backups on, the backup does, so
    // the box speaks of the backup even in delete mode; without them, the copy or the delete
    // itself reports it.
    struct Case {
        const char* what;
        bool pipeIsSource;
        bool deleteMode;
        bool backup;
        const char* box;  // the start of the failure's box
        const char* reason;
    } cases[] = {
        {"source", true, false, false, "Can't Copy \r\npipe.txt\r\n",
         "The source file is a named pipe (FIFO), not a regular file."},
        {"destination, backups on", false, false, true, "Can't create backup: \r\n\\\\ATLAS\\C$\\Apps\\pipe.txt.",
         "The file to back up is a named pipe (FIFO), not a regular file."},
        {"destination, copied over", false, false, false, "Can't Copy \r\npipe.txt\r\n",
         "The destination file is a named pipe (FIFO), not a regular file."},
        {"destination, deleted", false, true, false, "Can't Delete \r\npipe.txt\r\n",
         "The destination file is a named pipe (FIFO), not a regular file."},
        {"destination, deleted with backups on", false, true, true, "Can't create backup: ",
         "The file to back up is a named pipe (FIFO), not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied because a pipe of the last case, on either side, would still
        // stand under the name this case uses for a regular file or for its own pipe.
        QDir(world.root() + "/src").removeRecursively();
        QDir(share("ATLAS") + "/Apps").removeRecursively();
        QDir().mkpath(share("ATLAS") + "/Apps");
        const QString pipe = c.pipeIsSource ? world.root() + "/src/pipe.txt" : share("ATLAS") + "/Apps/pipe.txt";
        QDir().mkpath(world.root() + "/src");
        const QString plain = source("plain.txt", "plain");
        if (!c.pipeIsSource)
            source("pipe.txt", "local");
        // The watch makes the pipe and tells later whether somebody opened it for reading. It has
        // to be in place before the run; a run that did open the pipe could wait there for a
        // writer that never comes.
        FifoWatch watch(pipe);
        ASSERT_TRUE(watch.made());
        CopyPlan plan;
        plan.addNode("\\\\ATLAS");
        // The path is converted by hand, because in the first case pipe.txt is the pipe and was
        // not written through source().
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", platform::paths::toWindows(world.root() + "/src/pipe.txt").path);
        plan.addSource("\\\\ATLAS", "\\C$\\Docs\\", plain);
        host = FakeHost();
        host.answers = {true};

        const copyengine::RunResult result = run(plan.nodes(), c.deleteMode, c.backup);

        EXPECT_FALSE(watch.readerSeen());
        ASSERT_EQ(host.boxes.size(), 1);
        EXPECT_TRUE(host.boxes[0].startsWith(c.box)) << host.boxes[0].toStdString();
        EXPECT_TRUE(host.boxes[0].contains(QString("\r\n\r\n") + c.reason + "\r\n\r\nClick OK"))
            << host.boxes[0].toStdString();
        EXPECT_TRUE(logText().contains(QString("\t") + c.reason + "\r\n")) << logText().toStdString();
        EXPECT_TRUE(result.failed);
        EXPECT_FALSE(result.cancelled);
        // OK skipped the rest of that folder only.
        EXPECT_EQ(result.filesDone, 1);
        EXPECT_EQ(QFileInfo(pipe).isFile(), false);
        EXPECT_TRUE(QFileInfo::exists(pipe));
        EXPECT_TRUE(QDir(share("ATLAS") + "/Apps").entryList({"pipe.txt.*"}, QDir::Files | QDir::Hidden).isEmpty());
        // The next case must not find this one's reason in the log, as the same texts occur in
        // more than one case.
        QFile::remove(world.driveC() + "/Logs/QVN_1_test.log");
    }
}

TEST_F(CopyRunTest, AnUnattendedRunWithANamedPipeAsSourceEndsWithAnErrorEntry)
{
    QDir().mkpath(world.root() + "/src");
    FifoWatch watch(world.root() + "/src/pipe.txt");
    ASSERT_TRUE(watch.made());
    host.unattendedRun = true;
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", platform::paths::toWindows(world.root() + "/src/pipe.txt").path);
    // This source shares the folder and comes after the pipe. It is a good file, so its absence on
    // the node shows that the run stopped at the first failure.
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("z-after.txt", "after"));

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_FALSE(watch.readerSeen());
    EXPECT_FALSE(result.complete());
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/pipe.txt"));
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/z-after.txt"));
    const QStringList events = world.eventLogLines();
    ASSERT_EQ(events.size(), 2) << events.join('\n').toStdString();
    EXPECT_TRUE(events[0].endsWith("\t1\t\\r\\n\\r\\nCan't Copy \\r\\npipe.txt\\r\\nTo: \\r\\n"
                                   "\\\\\\\\ATLAS\\\\C$\\\\Apps\\\\pipe.txt\\r\\n"
                                   "The source file is a named pipe (FIFO), not a regular file."))
        << events[0].toStdString();
}

// A process that holds a lock on a file, as a running copy holds one on its
// temporary file, until it is let go.
class LockHolder {
public:
    // Two pipes join the processes: through the first the child tells whether it has the lock,
    // through the second it learns when to let go. The constructor waits for the child's byte, so
    // held() is settled when it returns. If a pipe can't be made, or the child ends without a
    // word, held() stays false.
    explicit LockHolder(const QString& path)
    {
        int locked[2];
        int release[2];
        if (::pipe(locked) != 0 || ::pipe(release) != 0)
            return;
        // The name is encoded before the fork, so the child needs nothing but system calls.
        const QByteArray name = QFile::encodeName(path);
        pid_ = ::fork();
        // The child closes the ends it does not use. The writing end of the release pipe matters
        // most: while the child held it open itself, its read would not see the end of the pipe.
        // It leaves through _exit(), so no test code or exit handler of the parent runs twice, and
        // its end drops the lock.
        if (pid_ == 0) {
            ::close(locked[0]);
            ::close(release[1]);
            const int fd = ::open(name.constData(), O_RDWR);
            char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
            (void)!::write(locked[1], &c, 1);
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(locked[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = '0';
        // Just a byte '1' counts. If the child dies first, or the fork failed, read() returns 0 at
        // the end of the pipe, as the parent has closed its own writing end, and the lock is taken
        // as not held.
        held_ = ::read(locked[0], &c, 1) == 1 && c == '1';
        ::close(locked[0]);
    }
    // The order matters: closing the pipe wakes the child out of its read, and only then can it
    // end and be waited for. Waiting first would block for ever. The tests on the members cover a
    // constructor that returned early.
    ~LockHolder()
    {
        if (release_ >= 0)
            ::close(release_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// A copy killed while it wrote leaves its temporary file: the next run that
// writes that file into that folder removes it, unless its writer still
// runs (it holds its lock); other names and other files stay.
TEST_F(CopyRunTest, AWriteRemovesTheStaleTemporariesOfItsFileAndKeepsLiveOnes)
{
    const QString apps = share("ATLAS") + "/Apps";
    QDir().mkpath(apps);
    // Names a write of a.txt must remove: a dot, the file's name in either case, ".qvn", some
    // small letters or digits, ".tmp".
    const QStringList stale = {".a.txt.qvn1x7k.tmp", ".A.TXT.qvnzz.tmp"};
    // Each name misses the rule in one way: a lock on the file, another file's name, a capital
    // letter in the mark, no mark at all, no leading dot, or something after ".tmp".
    const QStringList kept = {".a.txt.qvnlive.tmp",   // its writer runs
                              ".b.txt.qvn3.tmp",      // another file's
                              ".a.txt.qvnX9.tmp",     // not this program's naming
                              ".a.txt.qvn.tmp", "a.txt.qvn5.tmp", ".a.txt.qvn6.tmp.old"};
    for (const QString& name : stale + kept)
        TempWorld::writeFile(apps + "/" + name, "part of an old copy");
    // The name fits the rule, but the entry is a pipe and not a regular file, so it has to stay.
    ASSERT_EQ(::mkfifo(QFile::encodeName(apps + "/.a.txt.qvnpipe.tmp").constData(), 0600), 0);
    LockHolder live(apps + "/.a.txt.qvnlive.tmp");
    ASSERT_TRUE(live.held());
    QDir().mkpath(share("BOREAS") + "/Apps");
    TempWorld::writeFile(share("BOREAS") + "/Apps/.a.txt.qvn1.tmp", "part");
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "alpha"));
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("c.txt", "cee"));

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_TRUE(result.complete());
    EXPECT_EQ(TempWorld::readFile(apps + "/a.txt"), "alpha");
    QStringList expected = kept + QStringList{".a.txt.qvnpipe.tmp", "a.txt", "c.txt"};
    expected.sort();
    // Hidden is needed for the names with a leading dot and System for the pipe, which Qt on Unix
    // does not list among plain files. Both lists are sorted by the same rule, as entryList() has
    // an order of its own.
    QStringList found = QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    EXPECT_EQ(found, expected);
    // Another node's folder is not the run's to clean.
    EXPECT_TRUE(QFileInfo::exists(share("BOREAS") + "/Apps/.a.txt.qvn1.tmp"));
}

// A source written to while it is copied: the copy fails with its reason
// and the destination keeps its old file; no temporary file stays.
TEST_F(CopyRunTest, ASourceChangedDuringItsCopyFailsAndKeepsTheOldDestination)
{
    const QString a = source("a.txt", "version one");
    const QString local = world.root() + "/src/a.txt";
    TempWorld::writeFile(share("ATLAS") + "/Apps/a.txt", "what the node had");
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", a);
    host.answers = {true};
    // The copy has begun: the source is written to.
    host.onUnfinished = [&](const QString& temp) {
        if (!temp.isEmpty()) {
            QFile file(local);
            if (file.open(QIODevice::Append))
                file.write(" and two");
        }
    };

    const copyengine::RunResult result = run(plan.nodes());

    EXPECT_EQ(TempWorld::readFile(share("ATLAS") + "/Apps/a.txt"), "what the node had");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_TRUE(host.boxes[0].startsWith("Can't Copy \r\na.txt\r\nTo: \r\n\\\\ATLAS\\C$\\Apps\\a.txt\r\n\r\n"
                                         "The source changed while it was copied.\r\n\r\n"))
        << host.boxes[0].toStdString();
    EXPECT_TRUE(logText().contains("\tCan't copy: a.txt\r\n\tTo: \\\\ATLAS\\C$\\Apps\\a.txt\r\n"
                                   "\tThe source changed while it was copied.\r\n"));
    EXPECT_FALSE(host.historyText().contains("Success."));
    EXPECT_EQ(result.filesDone, 0);
    EXPECT_TRUE(result.failed);
}

// Operations shorter than a millisecond add their true time: a run of small
// files under a second has an active time above zero and a rate above its
// bytes (a whole second would give the bytes themselves).
TEST_F(CopyRunTest, SmallFilesAddTheirTrueTimeAndARunUnderASecondGetsItsTrueRate)
{
    plan.addNode("\\\\ATLAS");
    // The folder is made beforehand, so the run's work is the 40 small copies and no mkdir is
    // among them.
    QDir().mkpath(share("ATLAS") + "/Apps");
    for (int i = 0; i < 40; ++i)
        plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source(QString("f%1.txt").arg(i), QByteArray(100, 'x')));

    const copyengine::RunResult result = run(plan.nodes());

    ASSERT_TRUE(result.complete());
    ASSERT_EQ(result.bytesDone, 4000);
    EXPECT_GT(result.activeNs, 0);
    // The last check holds just for a run under a second: 4000 bytes in 0.02 seconds give 200,000
    // a second, but in two seconds they would give 2,000. A slower run ends here and not with a
    // misleading failure below.
    ASSERT_LT(result.activeNs, 1'000'000'000);
    const QRegularExpressionMatch rate =
        QRegularExpression("\r\n\tat ([0-9,]+\\.\\d\\d) bytes per second\\.\r\n").match(logText());
    ASSERT_TRUE(rate.hasMatch()) << logText().toStdString();
    const double shown = QString(rate.captured(1)).remove(',').toDouble();
    EXPECT_NEAR(shown, copyengine::transferRate(4000, result.activeNs), 0.01);
    EXPECT_GT(shown, 4000.0);
}

// Every descriptor this process may have is in use while it lives (the
// limit lowered to a little above those open, the rest taken).
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        struct rlimit lower = saved_;
        // The soft limit is cut to 4096 at most, so the loop below stays short where the system
        // allows very many; the smaller of the two is taken, so the limit is not raised.
        lower.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 4096);
        ::setrlimit(RLIMIT_NOFILE, &lower);
        // The loop ends when open() fails, which is the state the test wants: the next descriptor
        // asked for is refused.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken_.push_back(fd);
    }
    // The descriptors are given back and the old limit is restored, so the code after the scope
    // can open files again.
    ~DescriptorsUsedUp()
    {
        for (const int fd : taken_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    // A copy would close the same numbers twice, by then perhaps those of other files.
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    struct rlimit saved_ {};
    std::vector<int> taken_;
};

// A run that finds no descriptor left says so in the words of "too many open
// files", and its failure reaches the event log all the same.
TEST_F(CopyRunTest, ARunOutOfDescriptorsSaysSoAndItsFailureReachesTheEventLog)
{
    host.unattendedRun = true;
    host.tried = {"\\\\ATLAS"};  // its connection was checked in an earlier run
    QDir().mkpath(share("ATLAS") + "/Apps");
    plan.addNode("\\\\ATLAS");
    plan.addSource("\\\\ATLAS", "\\C$\\Apps\\", source("a.txt", "alpha"));
    // The fixture's run() is not used here, since the log has to be opened before the descriptors
    // run out and the transfers have to start after.
    copyengine::RunSettings settings;
    settings.caption = "Quorvane";
    settings.copyLogPath = kLog;
    // A run of the same plan before, whose steps the sanitizers of a test build
    // then know (a check they make for the first time wants descriptors of its own).
    {
        copyengine::CopyRun before(host, settings);
        ASSERT_TRUE(before.openLog());
        before.run(plan.nodes());
        ASSERT_TRUE(before.result().complete());
        // The copied file and the event log of the earlier run are removed, so what is found below
        // comes from the second run. The folder Apps stays.
        ASSERT_TRUE(QFile::remove(share("ATLAS") + "/Apps/a.txt"));
        ASSERT_TRUE(QFile::remove(world.eventLog()));
    }
    copyengine::CopyRun copy(host, settings);
    ASSERT_TRUE(copy.openLog());
    // The node was found before the descriptors ran out.
    const platform::network::NodeCache nodes;
    ASSERT_TRUE(platform::network::findNode("ATLAS"));
    {
        // The scope holds the run and nothing else: the checks after it read files and need
        // descriptors again.
        const DescriptorsUsedUp usedUp;
        copy.run(plan.nodes());
    }
    EXPECT_TRUE(copy.result().failed);
    EXPECT_FALSE(QFileInfo::exists(share("ATLAS") + "/Apps/a.txt"));
    const QString reason = platform::winerror::text(platform::winerror::TooManyOpenFiles);
    EXPECT_TRUE(reason.contains("too many open files")) << reason.toStdString();
    const QStringList lines = world.eventLogLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    // The folder exists, and still the failure is one of making it: with no descriptor left the
    // run can't get past the folder step, and the reason at the end of the entry tells the true
    // cause.
    EXPECT_TRUE(lines[0].contains("\t1\t\\r\\n\\r\\nCan't create folder: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(reason)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("\t4\t")) << lines[1].toStdString();
}

}  // namespace
