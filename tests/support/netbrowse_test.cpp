// The node tree filled from NET VIEW, through the real interpreter.
#include <QFile>
#include <QListWidget>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include "common/eventturns.h"
#include "common/fulldisk.h"
#include "platform/core/net.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "quorvane/support/netbrowse.h"
#include "quorvane/support/netview.h"
#include "quorvane/support/shellpipe.h"
#include "quorvane/support/state.h"
#include "supportfixture.h"

using namespace modQuorvane;
using platform::ui::TreeView;

namespace {

// Reads the first column of the direct children in tree order. A null item gives an empty list, so
// a key that is not in the tree compares like a node without children instead of crashing the
// test.
QStringList childTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

TEST(NetViewReading, DomainsAreTheLinesBetweenTheSeparatorAndTheEnd)
{
    // Only the first word of a line is the name, so "MyDomain extra words" gives "MyDomain". The
    // blank line and the closing sentence after QUORVANE must not turn into domains.
    const QString output = QStringLiteral("Domain\r\n\r\n") + QString(79, QLatin1Char('-')) +
                           QStringLiteral("\r\nCORP\r\nMyDomain extra words\r\nQUORVANE\r\n\r\n"
                                          "The command completed successfully.\r\n\r\n");
    // A domain may be named like the pipe's marker word: the text holds no marker line.
    EXPECT_EQ(netview::domainNames(output),
              (QStringList{QStringLiteral("CORP"), QStringLiteral("MyDomain"), QStringLiteral("QUORVANE")}));
    // A listing still being written has no separator yet: no domains.
    EXPECT_TRUE(netview::domainNames(QStringLiteral("Domain\r\n\r\n")).isEmpty());
}

TEST(NetViewReading, NodeLines)
{
    // The name ends at the first blank and is put in upper case with its two backslashes kept, so
    // "\\pc-1   the printer room" becomes "\\PC-1". A line without the leading backslashes, such
    // as the column header, gives no value.
    EXPECT_EQ(netview::nodeName(QStringLiteral("\\\\pc-1                  the printer room")),
              std::optional<QString>(QStringLiteral("\\\\PC-1")));
    EXPECT_EQ(netview::nodeName(QStringLiteral("Server Name            Remark")), std::nullopt);
}

TEST(NetViewReading, OnlyLinesThatAreNoNodeLinesReportAFailure)
{
    // The leading backslashes decide before the word is looked for: the last two lines both hold
    // "Error " but belong to nodes, so neither counts as a failure.
    const struct {
        const char* line;
        bool failure;
    } cases[] = {
        {"System Error 6118 has occurred.", true},
        {"System error 6118 has occurred.", false},  // "Error " is compared exactly
        // A node's remark may say anything.
        {"\\\\COLLECTOR             Error log collector", false},
        {"\\\\Error ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(netview::isBrowseFailure(QString::fromLatin1(c.line)), c.failure);
    }
}

TEST(NodeNames, OnlyLettersDigitsAndAFewMarksAreAccepted)
{
    for (const char* good : {"\\\\ATLAS", "\\\\pc-1", "\\\\node_2.corp"})
        EXPECT_TRUE(IsValidNodeName(QString::fromLatin1(good))) << good;
    // Besides the two backslashes in front, a name needs at least one character, and a hyphen may
    // stand inside it ("\\pc-1") but not first ("\\-T"). The blank, quote, ampersand, percent and
    // redirection signs all have a meaning on a command line.
    for (const char* bad :
         {"ATLAS", "\\\\", "\\\\A B", "\\\\A\"B", "\\\\A&B", "\\\\A%B", "\\\\A>B", "\\\\A\\B", "\\\\-T", "\\\\-"})
        EXPECT_FALSE(IsValidNodeName(QString::fromLatin1(bad))) << bad;
}

TEST(NodeNames, TheDomainOfANodeListingIsOneLiteralArgument)
{
    // In a batch file two percent signs stand for one, so CORP%NET is written as CORP%%NET. The
    // quotes close before the ">" so that the redirection stays outside the argument.
    EXPECT_EQ(NodeListingCommand(QStringLiteral("CORP%NET")),
              QStringLiteral("@NET VIEW /DOMAIN:\"CORP%%NET\">") + ShellOutputFile());
}

class BrowseTest : public SupportTest {
protected:
    // Later counts build on this set: three domains, of which CORP has two nodes and the others
    // none. The name "boreas" is in lower case on purpose, as the tree has to show it as \\BOREAS.
    void SetUp() override
    {
        world.addDomain(QStringLiteral("CORP"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("ATLAS"), QStringLiteral("remark=File server\n"));
        world.addNode(QStringLiteral("CORP"), QStringLiteral("boreas"));
        world.addDomain(QStringLiteral("MyDomain"));
        world.addDomain(QStringLiteral("WORKGROUP"));
    }
    TreeView* tree() { return form->tvwNodes; }
};

TEST_F(BrowseTest, DomainsFillTheTreeUnderTheNetworkRoot)
{
    GetNetDomains();
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    // Tree items are found by key: "ROOT" for the network, the plain name for a domain and the
    // name with its backslashes for a node.
    QTreeWidgetItem* root = tree()->node(QStringLiteral("ROOT"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("Microsoft Windows Network"));
    EXPECT_EQ(tree()->image(root), 11);
    EXPECT_TRUE(root->isExpanded());
    // A domain whose name holds "Domain" is listed too.
    EXPECT_EQ(childTexts(root),
              (QStringList{QStringLiteral("CORP"), QStringLiteral("MyDomain"), QStringLiteral("WORKGROUP")}));
    EXPECT_EQ(tree()->image(tree()->node(QStringLiteral("CORP"))), 3);
    EXPECT_EQ(TreeView::foreColor(root), QColor(0, 0, 0x40));
    EXPECT_EQ(status(), QStringLiteral("Network shows 3 Windows Domains."));
    EXPECT_TRUE(history().contains(QStringLiteral("Getting Domains...")));
    EXPECT_TRUE(history().endsWith(QStringLiteral("Network shows 3 Windows Domains.")));
}

TEST_F(BrowseTest, OneDomainOrNoneEndsTheCountWithAFullStop)
{
    // A plain file beside the domain folders must not be counted as a domain: with CORP alone
    // left, the count is 1 and not 2.
    TempWorld::writeFile(world.network() + QStringLiteral("/x"), {});
    for (const char* gone : {"MyDomain", "WORKGROUP"})
        QDir(world.network() + QLatin1Char('/') + QLatin1String(gone)).removeRecursively();
    GetNetDomains();
    EXPECT_EQ(status(), QStringLiteral("Network shows 1 Windows Domain."));
    // CORP was in the tree a moment ago, so the empty child list below also shows that a new
    // listing drops domains that have gone.
    QDir(world.network() + QStringLiteral("/CORP")).removeRecursively();
    GetNetDomains();
    EXPECT_EQ(status(), QStringLiteral("Network shows 0 Windows Domain."));
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("ROOT"))), QStringList());
}

TEST_F(BrowseTest, NodesOfTheClickedDomain)
{
    GetNetDomains();
    // The node is selected before it is listed, because its image is chosen when the listing adds
    // it: 5 for a selected node and 4 for others.
    form->AddDestNode(QStringLiteral("\\\\BOREAS"));
    GetNetNeighborhood(QStringLiteral("CORP"));
    QTreeWidgetItem* domain = tree()->node(QStringLiteral("CORP"));
    EXPECT_EQ(childTexts(domain), (QStringList{QStringLiteral("\\\\ATLAS"), QStringLiteral("\\\\BOREAS")}));
    EXPECT_EQ(tree()->image(tree()->node(QStringLiteral("\\\\ATLAS"))), 4);
    // A node that is selected already shows the selected image.
    EXPECT_EQ(tree()->image(tree()->node(QStringLiteral("\\\\BOREAS"))), 5);
    EXPECT_EQ(TreeView::foreColor(tree()->node(QStringLiteral("\\\\ATLAS"))), QColor(0, 0, 0x80));
    EXPECT_EQ(status(), QStringLiteral("Domain CORP has 2 nodes."));
    EXPECT_TRUE(history().contains(QStringLiteral("Getting Nodes in CORP...")));

    // Listing again adds nothing twice.
    GetNetNeighborhood(QStringLiteral("CORP"));
    // The item was fetched before the second listing, so this also relies on the domain's own item
    // being kept and not replaced.
    EXPECT_EQ(domain->childCount(), 2);
}

TEST_F(BrowseTest, NamesHoldingThePipesMarkerWordAreListedWithWhatFollowsThem)
{
    // The marker word appears as a domain, as the start of a node name and as a remark. WORKGROUP,
    // YANKEE and ZULU come after it in their listings, so a reading that stopped at the word
    // instead of at the marker line would lose them.
    world.addDomain(QStringLiteral("QUORVANE"));
    world.addNode(QStringLiteral("QUORVANE"), QStringLiteral("QUORVANE01"), QStringLiteral("remark=QUORVANE\n"));
    world.addNode(QStringLiteral("QUORVANE"), QStringLiteral("YANKEE"));
    world.addNode(QStringLiteral("QUORVANE"), QStringLiteral("ZULU"));
    GetNetDomains();
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("ROOT"))),
              (QStringList{QStringLiteral("CORP"), QStringLiteral("MyDomain"), QStringLiteral("QUORVANE"),
                           QStringLiteral("WORKGROUP")}));
    EXPECT_EQ(status(), QStringLiteral("Network shows 4 Windows Domains."));
    GetNetNeighborhood(QStringLiteral("QUORVANE"));
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("QUORVANE"))),
              (QStringList{QStringLiteral("\\\\QUORVANE01"), QStringLiteral("\\\\YANKEE"),
                           QStringLiteral("\\\\ZULU")}));
    EXPECT_EQ(status(), QStringLiteral("Domain QUORVANE has 3 nodes."));
}

TEST_F(BrowseTest, AnEmptyCurrentDomainTouchesNothing)
{
    GetNetDomains();
    // A text that no listing would write makes a change to the status visible. An empty domain
    // must return before the status or the history is touched.
    form->setStatusText(QStringLiteral("unchanged"));
    const QString before = history();
    GetNetNeighborhood(QString());
    EXPECT_EQ(status(), QStringLiteral("unchanged"));
    EXPECT_EQ(history(), before);
}

TEST_F(BrowseTest, AFailingDomainReportsAndShowsTheDefaultListing)
{
    // The non-zero second argument makes the listing of this domain fail; the slow domains in
    // later tests pass 0 there and a delay after it.
    world.addDomain(QStringLiteral("BROKEN"), 53);
    // This computer is in CORP, the domain a plain NET VIEW lists.
    world.addNode(QStringLiteral("CORP"), platform::net::computerName());
    GetNetDomains();
    GetNetNeighborhood(QStringLiteral("BROKEN"));
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_TRUE(history().contains(QStringLiteral("Can't Browse Network"))) << history().toStdString();
    // Then the output of a plain NET VIEW follows.
    EXPECT_TRUE(history().contains(QStringLiteral("Server Name"))) << history().toStdString();
    // The default listing goes to the history only. Its nodes are those of CORP and must not be
    // hung under the domain that failed.
    EXPECT_EQ(tree()->node(QStringLiteral("BROKEN"))->childCount(), 0);
}

TEST_F(BrowseTest, WithoutTheNetworkFolderBrowsingFailsVisibly)
{
    // This first listing gives the tree something to lose, so that the failing one below can be
    // seen to leave it alone.
    GetNetDomains();
    qputenv("QUORVANE_NETWORK", QFile::encodeName(world.root() + QStringLiteral("/gone")));
    GetNetDomains();
    EXPECT_TRUE(history().contains(QStringLiteral("Can't Browse Network\n")));
    EXPECT_TRUE(history().contains(QStringLiteral("System Error 6118 has occurred.")));
    // A failed listing must not look like an empty network, which would report a count of 0.
    EXPECT_FALSE(history().contains(QStringLiteral("Network shows 0")));
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_NE(tree()->node(QStringLiteral("CORP")), nullptr) << "the tree is left as it was";

    GetNetNeighborhood(QStringLiteral("CORP"));
    // One report for the domains and one for the nodes: each failing call writes its own.
    EXPECT_EQ(history().count(QStringLiteral("Can't Browse Network")), 2);
    EXPECT_EQ(tree()->node(QStringLiteral("CORP"))->childCount(), 0);
}

TEST_F(BrowseTest, ARemarkSayingErrorIsJustARemark)
{
    // The remark holds "Error " in the middle of the listing. ZEPHYR sorts after COLLECTOR, so it
    // would be missing if the remark were taken for a failure and ended the listing.
    world.addNode(QStringLiteral("CORP"), QStringLiteral("COLLECTOR"), QStringLiteral("remark=Error log collector\n"));
    world.addNode(QStringLiteral("CORP"), QStringLiteral("ZEPHYR"));
    GetNetDomains();
    GetNetNeighborhood(QStringLiteral("CORP"));
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("CORP"))),
              (QStringList{QStringLiteral("\\\\ATLAS"), QStringLiteral("\\\\BOREAS"), QStringLiteral("\\\\COLLECTOR"),
                           QStringLiteral("\\\\ZEPHYR")}));
    EXPECT_FALSE(history().contains(QStringLiteral("Can't Browse Network")));
    EXPECT_EQ(status(), QStringLiteral("Domain CORP has 4 nodes."));
}

// The listing of SLOW runs the window's events while it waits, so other listings can be asked for
// from inside it. A guard of kind Browsing turns those away, and it has to be released at the end.
TEST_F(BrowseTest, ASlowDomainIsListedWhenItAnswersAndTheWindowLivesMeanwhile)
{
    world.addDomain(QStringLiteral("SLOW"), 0, 1500);
    world.addNode(QStringLiteral("SLOW"), QStringLiteral("LATE"));
    world.addNode(QStringLiteral("CORP"), platform::net::computerName());
    state().Timings.SliceMs = 20;
    GetNetDomains();

    // Asked for while the listing waits, another listing is not started:
    // neither the nodes of another domain nor the domains again.
    const EventTurns turns;
    bool askedMeanwhile = false;
    // 200 ms falls well inside the 1500 ms wait, so the timer fires while the listing of SLOW is
    // still running. The flag proves that it did; without it the checks below could pass with
    // nothing asked.
    QTimer::singleShot(200, [&] {
        GetNetNeighborhood(QStringLiteral("CORP"));
        GetNetDomains();
        askedMeanwhile = true;
    });
    GetNetNeighborhood(QStringLiteral("SLOW"));
    EXPECT_TRUE(askedMeanwhile);
    // Slices of 20 ms leave room for about 75 in a wait of 1500 ms, so asking for 20 turns allows
    // for a busy machine.
    EXPECT_GE(turns.count(), 20);
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("SLOW"))), QStringList{QStringLiteral("\\\\LATE")});
    // CORP has nodes, so no children here means that the request made during the wait was dropped
    // and not queued for later.
    EXPECT_EQ(tree()->node(QStringLiteral("CORP"))->childCount(), 0);
    EXPECT_EQ(status(), QStringLiteral("Domain SLOW has 1 nodes."));
    EXPECT_EQ(history().count(QStringLiteral("Getting Nodes in")), 1);
    EXPECT_EQ(history().count(QStringLiteral("Getting Domains...")), 1);
    // A guard left active would turn away every later listing as well, which the call below would
    // show.
    EXPECT_FALSE(RunGuard::active({RunKind::Browsing}));

    // Once it has ended, listings run again.
    GetNetNeighborhood(QStringLiteral("CORP"));
    EXPECT_EQ(tree()->node(QStringLiteral("CORP"))->childCount(), 3);
}

TEST_F(BrowseTest, AListingThatHangsTimesOutAndThePipeAnswersAtOnceAfterwards)
{
    world.addDomain(QStringLiteral("HUNG"), 0, 60000);
    // The domains are listed with the usual wait: only the listing meant to
    // hang gets the short one, so a loaded machine can't time out the rest.
    GetNetDomains();
    ASSERT_NE(tree()->node(QStringLiteral("HUNG")), nullptr);
    // Three pauses of 100 ms give up after about 300 ms, far below the 60000 ms this domain takes
    // to answer.
    state().Timings.ShellPauses = 3;
    state().Timings.ShellPauseMs = 100;
    // The pointer is set by hand so that finding it back at Default shows that the time-out path
    // resets it.
    form->setFormMousePointer(platform::ui::MousePointer::Hourglass);
    dialogs.message(QStringLiteral("Command timed out (NET VIEW)."), platform::ui::msg::OK, QStringLiteral("Quorvane"),
                    platform::ui::msg::Critical);
    GetNetNeighborhood(QStringLiteral("HUNG"));
    EXPECT_TRUE(history().endsWith(QStringLiteral("Command timed out (NET VIEW).")));
    // The window is idle again.
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_EQ(platform::ui::mousePointer(form.get()), platform::ui::MousePointer::Default);
    EXPECT_FALSE(RunGuard::active({RunKind::Browsing}));

    // The hung listing was ended with its time-out: the next command does not
    // find the work files in use (no box).
    state().Timings = WaitTimings{};
    EXPECT_TRUE(ShellPipe(QStringLiteral("ver ")).contains(QStringLiteral("[Version ")));
    // The one box is the time-out announced above, so the command after it raised none.
    EXPECT_EQ(dialogs.asked().size(), 1);

    // The domains time out the same way (an interpreter that never answers),
    // and the window is idle again too.
    state().Timings.ShellPauses = 3;
    state().Timings.ShellPauseMs = 100;
    // The interceptor reports a start but runs nothing, so no output and no marker line ever
    // arrive and the pipe has to run into its time-out.
    platform::process::setInterceptor([](const platform::process::Request&) {
        return std::optional(platform::process::Started{true, 999999999, {}});
    });
    dialogs.message(QStringLiteral("Command timed out (NET VIEW /DOMAINS)."));
    form->setFormMousePointer(platform::ui::MousePointer::Hourglass);
    GetNetDomains();
    // The interceptor answers for the whole process. Left in place, it would keep later commands
    // from running.
    platform::process::setInterceptor(nullptr);
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_EQ(platform::ui::mousePointer(form.get()), platform::ui::MousePointer::Default);
    EXPECT_NE(tree()->node(QStringLiteral("HUNG")), nullptr) << "the tree is left as it was";
}

// An unattended run ends at a listing that times out, after the event-log entry.
TEST_F(BrowseTest, UnattendedATimedOutListingEndsTheRun)
{
    world.addDomain(QStringLiteral("HUNG"), 0, 60000);
    // Two pauses of 50 ms keep the wait near 100 ms while the domain needs a minute.
    state().Timings.ShellPauses = 2;
    state().Timings.ShellPauseMs = 50;
    state().CommandLineMode = true;
    // The fast style forks without starting the test program again, so the child already has the
    // world, timings and mode set up above.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The call runs in the child and ends it with code 1; the test itself goes on. The event-log
    // entry checked next was therefore written by another process and has to be stored outside its
    // memory.
    EXPECT_EXIT(GetNetNeighborhood(QStringLiteral("HUNG")), ::testing::ExitedWithCode(1), "");
    ASSERT_EQ(world.eventLogLines().size(), 1);
    EXPECT_TRUE(world.eventLogLines().first().endsWith(QStringLiteral("\tQuorvane\t1\tCommand timed out (NET VIEW).")));
}

TEST_F(BrowseTest, NodeNamesThatCouldActOnACommandLineAreRefused)
{
    // An ampersand separates commands, so a node name holding one could start a second command
    // wherever the name is used on a command line.
    world.addNode(QStringLiteral("CORP"), QStringLiteral("EVIL&X"));
    GetNetDomains();
    GetNetNeighborhood(QStringLiteral("CORP"));
    EXPECT_EQ(tree()->node(QStringLiteral("\\\\EVIL&X")), nullptr);
    EXPECT_TRUE(history().contains(QStringLiteral("Not a valid node name: \\\\EVIL&X")));
    // The refused name is skipped, not a reason to stop: ATLAS and BOREAS are still listed.
    EXPECT_EQ(tree()->node(QStringLiteral("CORP"))->childCount(), 2);
}

TEST_F(BrowseTest, ANodeNameThatBeginsWithAHyphenIsNotListed)
{
    // Ping and tracert would take it as an option.
    world.addNode(QStringLiteral("CORP"), QStringLiteral("-t"), QStringLiteral("address=127.0.0.2\n"));
    GetNetDomains();
    GetNetNeighborhood(QStringLiteral("CORP"));
    // The name was given as "-t"; it is put in upper case before it is checked, so both the key
    // and the history line have "-T".
    EXPECT_EQ(tree()->node(QStringLiteral("\\\\-T")), nullptr);
    EXPECT_TRUE(history().contains(QStringLiteral("Not a valid node name: \\\\-T")));
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("CORP"))),
              (QStringList{QStringLiteral("\\\\ATLAS"), QStringLiteral("\\\\BOREAS")}));
}

TEST_F(BrowseTest, ABigDomainIsListedWithTheWindowHandlingItsEventsMeanwhile)
{
    // The names are padded to three digits, N000 to N299, so their alphabetical order is also
    // their numeric order, which the history check below relies on.
    constexpr int Nodes = 300;
    for (int i = 0; i < Nodes; ++i)
        world.addNode(QStringLiteral("CORP"), QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')));
    GetNetDomains();
    form->AddDestNode(QStringLiteral("\\\\N007"));
    // A slice of no time: the listing lets the window in wherever it can.
    state().Timings.SliceMs = 0;
    QSet<int> shown;  // the numbers of nodes the window had listed when it handled its events
    // A timer with interval 0 fires whenever the event loop gets a turn. Each tick notes how many
    // nodes CORP has by then, and the set keeps equal counts once, so its size tells how many
    // stages of the filling the window saw.
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (const QTreeWidgetItem* corp = tree()->node(QStringLiteral("CORP")))
            shown.insert(corp->childCount());
    });
    ticks.start();
    GetNetNeighborhood(QStringLiteral("CORP"));
    ticks.stop();

    const QTreeWidgetItem* corp = tree()->node(QStringLiteral("CORP"));
    ASSERT_EQ(corp->childCount(), Nodes + 2);
    // More than 150 different counts are needed. Adding the nodes in one go would leave only a
    // few, however often the timer fired.
    EXPECT_GT(shown.size(), Nodes / 2) << "the window waited while the nodes were added";
    EXPECT_EQ(tree()->image(tree()->node(QStringLiteral("\\\\N007"))), 5);
    EXPECT_EQ(tree()->image(tree()->node(QStringLiteral("\\\\N008"))), 4);
    // Each name in the history, in the listing's order.
    const QString text = history();
    // Each search starts at the previous hit. A missing name gives -1 and one that stands too
    // early is not found again, so the check that the position grows covers both presence and
    // order.
    qsizetype at = text.indexOf(QStringLiteral("Getting Nodes in CORP..."));
    for (int i = 0; i < Nodes; ++i) {
        const QString name = QStringLiteral("  \\\\N%1\n").arg(i, 3, 10, QLatin1Char('0'));
        const qsizetype next = text.indexOf(name, at);
        ASSERT_GT(next, at) << name.toStdString();
        at = next;
    }
    // 302 is the 300 nodes added here and the two from SetUp.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Domain CORP has 302 nodes.")));
}

// A listing that a slow network writes a piece at a time, each piece ending
// inside a line: the batch stands in for it (the process seam answers for
// it), and each piece is written once the pipe has read the one before.
class PiecemealListing {
public:
    // Starting the batch makes the interceptor write the first piece. When the pipe closes the
    // output file after reading it, inotify reports this on the watched folder and readEvents
    // writes the next piece. Both callbacks hold this object's address, so it must stay in place
    // and outlive the listing it serves. The events arrive only while the waiting listing lets the
    // event loop run.
    PiecemealListing(const QString& driveC, QStringList pieces) : pieces_(std::move(pieces))
    {
        output_ = platform::paths::toLocal(ShellOutputFile()).path;
        batch_ = platform::paths::toLocal(ShellBatchFile()).path;
        // Non-blocking, because readEvents reads until nothing is left; a blocking descriptor
        // would stop the test at that last read.
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(fd_, QFile::encodeName(driveC).constData(), IN_CLOSE_NOWRITE);
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
        platform::process::setInterceptor([this](const platform::process::Request& request) {
            if (request.kind != platform::process::Kind::Batch)
                return std::optional<platform::process::Started>();
            // The batch's last line, the marker with its number, ends the last piece.
            const QString echo = QString::fromUtf8(TempWorld::readFile(batch_).split('\n').value(2));
            // Drops the first five characters and everything from ">>" on: with ">>" at index 20,
            // the 15 characters from index 5 are kept. The marker is known only once the batch is
            // written, so it is added here, before any piece goes out. The line end makes it a
            // whole line.
            pieces_.last() += echo.mid(5, echo.indexOf(QStringLiteral(">>")) - 5) + QStringLiteral("\r\n");
            // The first piece goes out without an event, since the pipe has not read anything yet
            // that could trigger it.
            writeNext();
            return std::optional(platform::process::Started{true, 999999999, {}});
        });
    }
    // The order matters: first the interceptor that uses this object is removed, then the notifier
    // goes while its descriptor is still open, and the descriptor is closed last.
    ~PiecemealListing()
    {
        platform::process::setInterceptor(nullptr);
        notifier_.reset();
        ::close(fd_);
    }
    int written() const { return written_; }

private:
    // The pipe closed the output file after reading it: the next piece.
    void readEvents()
    {
        // The bytes are read in place as inotify_event structures, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        bool read = false;
        // Takes everything that is queued. On the non-blocking descriptor the read returns -1 once
        // the queue is empty, which ends the loop.
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The whole folder is watched, so events for other files, such as the batch, come
                // in too. The slash in front makes the complete file name match and not just its
                // ending.
                if (event->len > 0 && output_.endsWith(QLatin1Char('/') + QFile::decodeName(event->name)))
                    read = true;
                // Events differ in size: the fixed part is followed by len bytes of padded name.
                // With 16 bytes of each, the next event starts 32 bytes further on.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        // Several closings taken in one go release a single piece. Writing a piece does not
        // trigger the next, because a file closed after writing raises a different event from the
        // one watched.
        if (read)
            writeNext();
    }
    void writeNext()
    {
        // The pipe may read the file again after the last piece; there is nothing left to add
        // then.
        if (written_ >= pieces_.size())
            return;
        // Appending keeps what the pipe has already read, and the file is closed on return, so the
        // piece is on disk for the next reading. The count moves on only if the file opened, so a
        // piece that could not be written is tried again at the next event.
        QFile file(output_);
        if (file.open(QIODevice::Append))
            file.write(pieces_.at(written_++).toUtf8());
    }

    QStringList pieces_;
    QString output_;
    QString batch_;
    int fd_ = -1;
    // Both the number of pieces written and the index of the next one.
    int written_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

TEST_F(BrowseTest, AListingReadInPiecesListsEachNodeOnceAndNoCutName)
{
    // The domain has no nodes of its own in the world; all that are listed come from the pieces
    // below.
    world.addDomain(QStringLiteral("SLOWNET"));
    GetNetDomains();
    state().Timings.ShellPauseMs = 50;
    state().Timings.SliceMs = 10;
    QString listing = QStringLiteral("Server Name            Remark\r\n\r\n") + QString(79, QLatin1Char('-')) +
                      QStringLiteral("\r\n");
    constexpr int Nodes = 30;
    // One arg() call fills both places marked %1, so number 7 gives \\NODE07 with the remark
    // "Server 07".
    for (int i = 0; i < Nodes; ++i)
        listing += QStringLiteral("\\\\NODE%1               Server %1\r\n").arg(i, 2, 10, QLatin1Char('0'));
    listing += QStringLiteral("The command completed successfully.\r\n\r\n");
    // The first piece ends inside the name of NODE10, the second inside the
    // remark of NODE20, the third is the rest and the marker line.
    const qsizetype first = listing.indexOf(QStringLiteral("\\\\NODE10")) + 5;
    // Five characters past the start of \\NODE10 leaves "\\NOD" at the end of the first piece, the
    // cut name looked for below. Three characters into "Server 20" leaves "Ser" at the end of the
    // second.
    const qsizetype second = listing.indexOf(QStringLiteral("Server 20")) + 3;
    // Created before the listing starts, because the interceptor has to be in place when the batch
    // is launched.
    const PiecemealListing pieces(world.driveC(), {listing.left(first), listing.mid(first, second - first),
                                                   listing.mid(second)});
    GetNetNeighborhood(QStringLiteral("SLOWNET"));
    // All three pieces went out, so the pipe did read the file while it ended inside a line.
    EXPECT_EQ(pieces.written(), 3);

    QStringList expected;
    for (int i = 0; i < Nodes; ++i)
        expected << QStringLiteral("\\\\NODE%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("SLOWNET"))), expected);
    const QString text = history();
    // The output grows and is read several times; a count of 1 shows that lines handled in an
    // earlier reading are not added to the history again.
    for (const QString& name : expected)
        EXPECT_EQ(text.count(QStringLiteral("  ") + name + QLatin1Char('\n')), 1) << name.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("  \\\\NOD\n"))) << "a name cut by a reading is no node";
    EXPECT_EQ(status(), QStringLiteral("Domain SLOWNET has 30 nodes."));
}

// The domains' listing meets a full disk: the batch ends at once without
// its marker, and the failure says why as soon as it has ended.
TEST_F(BrowseTest, AListingCutByAFullDiskFailsWithTheReason)
{
    // Forty lines such as "DOMAIN00" with their line ends take 400 bytes by themselves, so with
    // the header and the other domains the listing is sure to pass the limit set below.
    for (int i = 0; i < 40; ++i)
        world.addDomain(QStringLiteral("DOMAIN%1").arg(i, 2, 10, QLatin1Char('0')));
    GetNetDomains();
    const int domains = tree()->node(QStringLiteral("ROOT"))->childCount();
    // The forty added here and the three from SetUp. This listing runs without the limit, so the
    // tree is complete before the failing one.
    ASSERT_EQ(domains, 43);
    dialogs.message(QStringLiteral("Command failed (NET VIEW /DOMAINS).\r\n"
                                   "The file size exceeds the limit allowed and cannot be saved."),
                    platform::ui::msg::OK, QStringLiteral("Quorvane"), platform::ui::msg::Critical);
    {
        // The limit lasts only for this block, so it covers the second listing and nothing after
        // it.
        const FileSizeLimit fullDisk(400);
        GetNetDomains();
    }
    EXPECT_TRUE(history().endsWith(QStringLiteral("The file size exceeds the limit allowed and cannot be saved.")))
        << history().right(300).toStdString();
    // The batch has ended without its marker, and this must be noticed from its end and not by
    // waiting until the time runs out.
    EXPECT_FALSE(history().contains(QStringLiteral("timed out")));
    EXPECT_EQ(tree()->node(QStringLiteral("ROOT"))->childCount(), domains) << "the tree is left as it was";
    EXPECT_EQ(status(), QStringLiteral("Ready."));
}

TEST_F(BrowseTest, DomainNamesAreQuotedForTheCommandLine)
{
    // With single percent signs the interpreter would put the value of PATH into the name and ask
    // for another domain. Finding PROBE shows that the name arrived unchanged.
    world.addDomain(QStringLiteral("LAB%PATH%"));
    world.addNode(QStringLiteral("LAB%PATH%"), QStringLiteral("PROBE"));
    // A quote inside the name would close the quoted argument early. Doubling helps with percent
    // signs but not here, so listing this domain's nodes is refused with a line in the history.
    world.addDomain(QStringLiteral("Q\"UOTE"));
    GetNetDomains();
    GetNetNeighborhood(QStringLiteral("LAB%PATH%"));
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("LAB%PATH%"))), QStringList{QStringLiteral("\\\\PROBE")});

    // A name that cannot be one quoted argument is not put on a command line.
    GetNetNeighborhood(QStringLiteral("Q\"UOTE"));
    EXPECT_TRUE(history().contains(QStringLiteral("Can't list the nodes of Q\"UOTE")));
}

}  // namespace
