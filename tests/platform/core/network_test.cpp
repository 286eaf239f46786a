/*
 * Checks how a folder tree is read as a network: its folders are domains, the folders in those are
 * nodes, and domain.ini and node.ini hold their settings. The tests go from reading one bounded
 * file and parsing its sections up to listing and finding domains and nodes, caching lookups and
 * creating a first network. Most calls take no path and work on the network folder of the
 * TempWorld alive at that moment, so each test builds its world first and keeps it until its last
 * call. Trouble with a file comes back as a text in a problem field or a returned string, which
 * the tests compare word for word.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/fulldisk.h"
#include "common/tempworld.h"
#include "platform/core/net.h"
#include "platform/core/network.h"
#include "platform/core/paths.h"
#include "platform/core/winerror.h"

namespace network = platform::network;

namespace {

// Keeps the order in which the domains come, so a comparison with a list checks the sorting as
// well as the names.
QStringList domainNames()
{
    QStringList names;
    for (const network::Domain& domain : network::domains())
        names.append(domain.name);
    return names;
}

// Like domainNames(), keeps the order given. An unknown domain yields an empty list here, the same
// as a domain without nodes.
QStringList nodeNames(const QString& domain)
{
    QStringList names;
    for (const network::Node& node : network::nodes(domain))
        names.append(node.name);
    return names;
}

// Gives a braced list its type. The parentheses of the call also keep the commas of the list from
// being taken as separators of arguments by EXPECT_EQ.
QList<QPair<QString, QString>> entries(std::initializer_list<QPair<QString, QString>> list)
{
    return list;
}

}  // namespace

TEST(ReadIni, ReadsSectionsKeysAndValues)
{
    TempWorld world;
    const QString file = world.root() + "/test.ini";
    TempWorld::writeFile(file,
                         "\xEF\xBB\xBF"
                         "before=any section\r\n"
                         "[node]\r\n"
                         "; a comment\r\n"
                         "# another comment\r\n"
                         "  address = 127.0.0.2  \r\n"
                         "remark=Main   file server \r\n"
                         "\r\n"
                         "not a key line\r\n"
                         "=no key\r\n"
                         "empty=\r\n"
                         "formula=a=b\n"
                         "[ Win32_OperatingSystem ]\n"
                         "Caption=Windows \xC3\xA9\xC3\xA9\n"
                         "[Win32_NetworkAdapterConfiguration.1]\n"
                         "IPAddress=127.0.0.2;10.0.0.1");
    const QList<network::IniSection> sections = network::readIni(file);
    // The key above the first header opens no section of its own; otherwise there would be four.
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].name, "node");
    // Entries stay in file order. Blanks around a key or value go, those inside a value stay. A
    // line splits at its first equals sign, so "formula=a=b" has the value "a=b", and a line
    // without a key or without an equals sign is skipped.
    EXPECT_EQ(sections[0].entries, entries({{"address", "127.0.0.2"},
                                            {"remark", "Main   file server"},
                                            {"empty", ""},
                                            {"formula", "a=b"}}));
    EXPECT_EQ(sections[1].name, "Win32_OperatingSystem");
    EXPECT_EQ(sections[1].entries, entries({{"Caption", QString::fromUtf8("Windows \xC3\xA9\xC3\xA9")}}));
    EXPECT_EQ(sections[2].name, "Win32_NetworkAdapterConfiguration.1");
    // A semicolon starts a comment at the head of a line but is plain text inside a value. This is
    // also the last line of the file, read although no line end follows it.
    EXPECT_EQ(sections[2].value("ipaddress"), QString("127.0.0.2;10.0.0.1"));

    // Keys are looked up without regard to case; a missing key has no value
    // while an empty one has an empty value.
    EXPECT_EQ(sections[0].value("ADDRESS"), QString("127.0.0.2"));
    EXPECT_EQ(sections[0].value("empty"), QString(""));
    EXPECT_EQ(sections[0].value("online"), std::nullopt);
    // The key above the first header was not added to the section that follows it either.
    EXPECT_EQ(sections[0].value("before"), std::nullopt);

    // A file that isn't there reads as no sections, so a caller needs no check of its own
    // beforehand.
    EXPECT_TRUE(network::readIni(world.root() + "/missing.ini").isEmpty());
}

TEST(NetworkFolder, DomainsAreSortedWithTheirSettings)
{
    TempWorld world;
    world.addDomain("beta", 6118);
    // The second argument is the error and the third the delay, as the checks below show; a domain
    // given neither has zeros.
    world.addDomain("Alpha", 0, 250);
    world.addDomain("GAMMA");
    // A plain file beside the domain folders must not be listed as a domain.
    TempWorld::writeFile(world.network() + "/notes.txt", "not a domain");

    // Sorting ignores case: by character codes "GAMMA" would come before "beta".
    EXPECT_EQ(domainNames(), QStringList({"Alpha", "beta", "GAMMA"}));
    const QList<network::Domain> domains = network::domains();
    EXPECT_EQ(domains[0].folder, world.network() + "/Alpha");
    EXPECT_EQ(domains[0].error, 0);
    EXPECT_EQ(domains[0].delayMs, 250);
    EXPECT_EQ(domains[1].error, 6118);
    EXPECT_EQ(domains[1].delayMs, 0);

    const std::optional<network::Domain> found = network::findDomain("ALPHA");
    ASSERT_TRUE(found);
    // The name comes back as the folder spells it, not as it was asked for.
    EXPECT_EQ(found->name, "Alpha");
    EXPECT_EQ(found->delayMs, 250);
    EXPECT_FALSE(network::findDomain("DELTA"));
    // An empty name joined to the network folder's path would give that folder itself, which
    // exists, so it has to be turned down as a name.
    EXPECT_FALSE(network::findDomain(""));
}

TEST(NetworkFolder, NodesAreTheFoldersWithANodeIni)
{
    TempWorld world;
    world.addNode("CORPNET", "zeta");
    world.addNode("CORPNET", "ATLAS");
    world.addNode("CORPNET", "boreas");
    QDir().mkpath(world.network() + "/CORPNET/ARCHIVE/C$");  // no node.ini: not a node

    // The nodes were added in another order, and ordering by character codes would put "boreas"
    // after "zeta" only if case were mixed up; the list is alphabetical whatever the case.
    EXPECT_EQ(nodeNames("CORPNET"), QStringList({"ATLAS", "boreas", "zeta"}));
    EXPECT_EQ(nodeNames("corpnet"), QStringList({"ATLAS", "boreas", "zeta"}));
    EXPECT_TRUE(nodeNames("ELSEWHERE").isEmpty());
}

TEST(NetworkFolder, NodeIniFieldsAreRead)
{
    TempWorld world;
    // The text has no [node] line, yet these keys are read as the node's and nodeSections() below
    // finds two sections: addNode puts the header in front.
    world.addNode("CORPNET", "ATLAS",
                  "address = 127.0.0.2\n"
                  "remark=Main  file server\n"
                  "accounts= administrator , ann,, Bob ,\n"
                  "connect_error=1326\n"
                  "[Win32_ComputerSystem]\n"
                  "Name=ATLAS\n");
    world.addNode("CORPNET", "BARE", "");

    const QList<network::Node> nodes = network::nodes("CORPNET");
    ASSERT_EQ(nodes.size(), 2);
    // Refers into the list above, which has to outlive it.
    const network::Node& atlas = nodes[0];
    EXPECT_EQ(atlas.name, "ATLAS");
    EXPECT_EQ(atlas.domain, "CORPNET");
    EXPECT_EQ(atlas.folder, world.network() + "/CORPNET/ATLAS");
    EXPECT_EQ(atlas.address, "127.0.0.2");
    EXPECT_TRUE(atlas.online);
    EXPECT_EQ(atlas.remark, "Main  file server");
    // Names are split at commas and trimmed, and empty ones are dropped: " administrator , ann,,
    // Bob ," gives three. Their order and case stay as written.
    EXPECT_EQ(atlas.accounts, QStringList({"administrator", "ann", "Bob"}));
    EXPECT_EQ(atlas.connectError, 1326);

    const network::Node& bare = nodes[1];
    EXPECT_EQ(bare.name, "BARE");
    EXPECT_EQ(bare.address, "");
    // A node.ini that sets nothing still makes a usable node: online, without accounts, and with
    // no connection error.
    EXPECT_TRUE(bare.online);
    EXPECT_TRUE(bare.accounts.isEmpty());
    EXPECT_EQ(bare.connectError, 0);

    const QList<network::IniSection> sections = network::nodeSections(atlas);
    ASSERT_EQ(sections.size(), 2);
    // The further sections are not turned into fields of the node; they are read through
    // nodeSections(), in file order.
    EXPECT_EQ(sections[1].name, "Win32_ComputerSystem");
    EXPECT_EQ(sections[1].value("Name"), QString("ATLAS"));
}

TEST(NetworkFolder, OnlineAcceptsTheUsualSpellings)
{
    // A node is offline only when the value says so: false, no or 0 in these cases, whatever the
    // case of key or value. An empty value, an unknown word such as "perhaps" and a missing line
    // all leave it online.
    const struct {
        const char* line;
        bool online;
    } cases[] = {
        {"online=true", true},   {"online=FALSE", false}, {"online=Yes", true}, {"online=no", false},
        {"online=1", true},      {"online=0", false},     {"online=", true},    {"online=perhaps", true},
        {"ONLINE = False", false}, {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new world for each case, so that the N found is the one just written and not that of
        // an earlier case.
        TempWorld world;
        world.addNode("D", "N", QString(c.line) + "\n");
        const std::optional<network::Node> node = network::findNode("N");
        ASSERT_TRUE(node);
        EXPECT_EQ(node->online, c.online);
    }
}

// Only a regular file within the bound is read; anything else is refused at
// once with its reason, a FIFO without waiting for a writer.
TEST(NetworkFolderFiles, OnlyRegularFilesWithinTheBoundAreRead)
{
    TempWorld world;
    const QString folder = world.root();
    TempWorld::writeFile(folder + "/small.ini", "[node]\r\n");
    // The bound itself is still allowed: this file is read whole, while one byte more is refused.
    TempWorld::writeFile(folder + "/full.ini", QByteArray(network::kMaxFileSize, 'x'));
    TempWorld::writeFile(folder + "/over.ini", QByteArray(network::kMaxFileSize + 1, 'x'));
    QDir().mkpath(folder + "/folder.ini");
    // Nobody ever opens this FIFO for writing, so a reader that waited would hang the test rather
    // than fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo.ini").constData(), 0600), 0);

    // The bound is spelled out as a number in the expected text, so a change of kMaxFileSize needs
    // a change here too.
    const struct {
        const char* name;
        int winError;
        const char* problem;  // after the path
        // What is refused gives no bytes at all, not the part that would fit. The 8 of small.ini
        // are the six characters of "[node]" and its CR LF.
        qsizetype size;
    } cases[] = {
        {"small.ini", 0, "", 8},
        {"full.ini", 0, "", network::kMaxFileSize},
        {"over.ini", platform::winerror::FileTooLarge, " is larger than 1048576 bytes.", 0},
        {"folder.ini", platform::winerror::AccessDenied, " is not a regular file.", 0},
        {"fifo.ini", platform::winerror::AccessDenied, " is not a regular file.", 0},
        {"missing.ini", platform::winerror::FileNotFound, ": The system cannot find the file specified.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/" + c.name;
        const network::FileRead read = network::readFile(path);
        EXPECT_EQ(read.winError, c.winError);
        EXPECT_EQ(read.problem, c.winError ? path + c.problem : QString());
        EXPECT_EQ(read.bytes.size(), c.size);
        // Only a file that isn't there counts as missing, so a caller can tell an absent file from
        // one that was refused.
        EXPECT_EQ(read.missing, QByteArray(c.name) == "missing.ini");
    }
}

// A node whose node.ini is not a regular file, or is too large, is a node
// that can't be read: listed, offline, with the reason. A domain.ini the
// same is the domain's problem.
TEST(NetworkFolderFiles, UnreadableNodesAndDomainsSayWhy)
{
    TempWorld world;
    world.addNode("CORP", "ATLAS", "remark=fine\n");
    world.addNode("CORP", "FIFO", "address=127.0.0.3\n");
    world.addNode("CORP", "FOLDER", "address=127.0.0.4\n");
    // Lengthening this file later with truncate keeps the text at its front. The empty address
    // expected below thus shows that an oversized file is refused whole, not read up to the bound.
    world.addNode("CORP", "HUGE", "address=127.0.0.5\n");
    const QString corp = world.network() + "/CORP";
    // The plain file has to go first: neither mkfifo nor mkpath can put something else in a place
    // already taken.
    QFile::remove(corp + "/FIFO/node.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(corp + "/FIFO/node.ini").constData(), 0600), 0);
    QFile::remove(corp + "/FOLDER/node.ini");
    QDir().mkpath(corp + "/FOLDER/node.ini");
    // A sparse file of 1 GiB: no disk space, and never read.
    ASSERT_EQ(::truncate(QFile::encodeName(corp + "/HUGE/node.ini").constData(), qint64(1) << 30), 0);
    world.addDomain("LAB");
    // This succeeds only while no domain.ini exists, so it relies on addDomain writing none when
    // it is given no settings.
    ASSERT_EQ(::mkfifo(QFile::encodeName(world.network() + "/LAB/domain.ini").constData(), 0600), 0);

    const QList<network::Node> nodes = network::nodes("CORP");
    ASSERT_EQ(nodeNames("CORP"), QStringList({"ATLAS", "FIFO", "FOLDER", "HUGE"}));
    EXPECT_EQ(nodes[0].problem, "");
    EXPECT_EQ(nodes[0].remark, "fine");
    EXPECT_TRUE(nodes[0].online);
    const QString notRegular = " is not a regular file.";
    const QString tooLarge = " is larger than 1048576 bytes.";
    EXPECT_EQ(nodes[1].problem, corp + "/FIFO/node.ini" + notRegular);
    EXPECT_EQ(nodes[2].problem, corp + "/FOLDER/node.ini" + notRegular);
    EXPECT_EQ(nodes[3].problem, corp + "/HUGE/node.ini" + tooLarge);
    // The nodes after ATLAS, whose problems were checked one by one above. Online is the default
    // for a node without settings, so being offline here comes from the failed read.
    for (const network::Node& node : nodes.mid(1)) {
        SCOPED_TRACE(node.name.toStdString());
        EXPECT_FALSE(node.online);
        EXPECT_EQ(node.address, "");
    }
    // A lookup by name has to report the same problem as the listing, and must not take the node
    // for one that doesn't exist.
    const std::optional<network::Node> found = network::findNode("huge");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->problem, corp + "/HUGE/node.ini" + tooLarge);

    const std::optional<network::Domain> lab = network::findDomain("LAB");
    ASSERT_TRUE(lab);
    EXPECT_EQ(lab->problem, world.network() + "/LAB/domain.ini" + notRegular);
    EXPECT_EQ(network::findDomain("CORP")->problem, "");
}

TEST(NetworkFolder, FindNodeLooksInEveryDomainWhateverTheCase)
{
    TempWorld world;
    world.addNode("CORPNET", "ATLAS", "remark=atlas\n");
    world.addNode("LAB", "Echo", "remark=lower\n");
    // Two nodes whose names differ only in case. An exact match wins, so "ECHO" finds this one
    // although LAB sorts before WORKGROUP. "echo" matches neither exactly and gets the first in
    // domain order, the one in LAB.
    world.addNode("WORKGROUP", "ECHO", "remark=upper\n");
    QDir().mkpath(world.network() + "/WORKGROUP/GHOST");
    // A trap for the name "..": joined to a domain's folder it leads back to the network folder,
    // where this node.ini would make it look like a node.
    TempWorld::writeFile(world.network() + "/node.ini", "[node]\nremark=not a node\n");

    const struct {
        const char* name;
        // The remark tells which node was found, which the name alone could not do for the two
        // Echo nodes.
        const char* remark;  // nullptr: not found
    } cases[] = {
        {"ATLAS", "atlas"},   {"atlas", "atlas"},  {"\\\\Atlas", "atlas"}, {"ECHO", "upper"},
        {"Echo", "lower"},    {"echo", "lower"},   {"\\\\ATLAS\\C$", nullptr}, {"NOWHERE", nullptr},
        {"GHOST", nullptr},   {"", nullptr},       {"\\\\", nullptr},     {"..", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<network::Node> node = network::findNode(c.name);
        // Stops here on a mismatch, so the comparison below runs only when both a node and a
        // remark are there.
        ASSERT_EQ(node.has_value(), c.remark != nullptr);
        if (node) {
            EXPECT_EQ(node->remark, c.remark);
        }
    }
}

// While a cache lives, a node is read once: what changes in the folder
// meanwhile is seen again only once the cache is gone. Answers of names in
// another case or not found are kept as they were given.
TEST(NetworkFolder, ANodeCacheReadsEachNodeOnceWhileItLives)
{
    TempWorld world;
    world.addNode("CORPNET", "ATLAS", "remark=first\n");
    {
        // The cache is never passed to findNode(); it works just by being alive, so it needs a
        // name and a scope of its own.
        const network::NodeCache cache;
        EXPECT_EQ(network::findNode("\\\\ATLAS")->remark, "first");
        // Asked on purpose before the node exists: that it wasn't found is an answer to be kept
        // too.
        EXPECT_FALSE(network::findNode("BOREAS").has_value());
        world.addNode("CORPNET", "ATLAS", "remark=second\n");
        world.addNode("CORPNET", "BOREAS", "remark=new\n");
        {
            // The end of this inner cache must not empty or switch off the outer one, which the
            // next lookups check.
            const network::NodeCache inner;  // adds nothing: the outer one answers
        }
        EXPECT_EQ(network::findNode("\\\\ATLAS")->remark, "first");
        EXPECT_FALSE(network::findNode("BOREAS").has_value());
        // Answers are kept by the name as it was typed. "atlas" and "\\\\ATLAS" mean the same node
        // but are two entries, so one cache can give an older and a newer state of it side by
        // side.
        EXPECT_EQ(network::findNode("atlas")->remark, "second");  // a name not asked before
    }
    EXPECT_EQ(network::findNode("\\\\ATLAS")->remark, "second");
    EXPECT_EQ(network::findNode("BOREAS")->remark, "new");
}

TEST(NetworkFolder, DefaultDomainHoldsTheLocalNode)
{
    TempWorld world;
    // Without any domain there is no default, and the answer is an empty name rather than an
    // error.
    EXPECT_EQ(network::defaultDomain(), "");

    world.addNode("beta", "SERVER");
    world.addNode("Alpha", "OTHER");
    // No domain holds this computer yet, so the first in sorted order is taken, not the first one
    // created.
    EXPECT_EQ(network::defaultDomain(), "Alpha");

    // The lower-case folder name must still be recognised as this computer. Its domain then wins
    // over Alpha, which sorts first.
    world.addNode("beta", platform::net::computerName().toLower());
    EXPECT_EQ(network::defaultDomain(), "beta");
}

TEST(NetworkFolder, EnsureDefaultNetworkCreatesTheLocalNode)
{
    TempWorld world;
    // Both starting points lead to the same node.ini: a folder not there yet, with a parent
    // missing as well, and one that exists but is empty.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "empty folder" : "missing folder");
        const QString folder = world.root() + (existed ? "/empty" : "/new/network");
        if (existed)
            QDir().mkpath(folder);
        network::ensureDefaultNetwork(folder);
        if (!existed) {
            // A folder it creates is for its owner alone. The whole set of permissions is
            // compared, so any right for the group or others fails the test. Qt reports the rights
            // of the current user next to those of the owner, which is why both are listed. The
            // folder that existed before was made by the test itself, so its rights say nothing
            // here.
            EXPECT_EQ(QFileInfo(folder).permissions(),
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        }
        const QString ini = folder + "/WORKGROUP/" + platform::net::computerName() + "/node.ini";
        // Compared byte for byte, so the CR LF line ends and the order of the keys are part of
        // what is checked.
        EXPECT_EQ(TempWorld::readFile(ini), "[node]\r\naddress=127.0.0.1\r\nremark=This computer\r\naccounts=" +
                                                platform::net::userName().toUtf8() + "\r\n");
    }
}

// A disk too full for node.ini leaves no half node.ini behind: the folder
// stays empty, and a later call, with room again, makes the local node.
TEST(NetworkFolder, EnsureDefaultNetworkOnAFullDiskLeavesNoHalfNode)
{
    TempWorld world;
    const QString folder = world.root() + "/network";
    const QString ini = folder + "/WORKGROUP/" + platform::net::computerName() + "/node.ini";
    // Declared outside the block so that the result outlives the limit. The checks and the second
    // call have to run once the limit is gone.
    QString problem;
    {
        const FileSizeLimit fullDisk(10);
        problem = network::ensureDefaultNetwork(folder);
    }
    EXPECT_EQ(problem, ini + ": " + platform::winerror::text(platform::winerror::FileTooLarge));
    // Hidden and system entries are asked for too, so a leftover temporary file or an empty
    // WORKGROUP folder would show. Either would do harm: a folder with contents is left alone, and
    // the later call would then never create the node.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));

    EXPECT_EQ(network::ensureDefaultNetwork(folder), "");
    EXPECT_TRUE(TempWorld::readFile(ini).startsWith("[node]\r\naddress=127.0.0.1\r\n"));
}

TEST(NetworkFolder, EnsureDefaultNetworkLeavesAFolderWithContentsAlone)
{
    TempWorld world;
    world.addNode("CORPNET", "ATLAS");
    network::ensureDefaultNetwork(world.network());
    // The default node goes into WORKGROUP, so the absence of that folder shows that nothing was
    // added.
    EXPECT_FALSE(QFileInfo::exists(world.network() + "/WORKGROUP"));

    const QString hiddenOnly = world.root() + "/hidden";
    // A hidden file alone is enough for the folder to count as having contents.
    TempWorld::writeFile(hiddenOnly + "/.keep", "");
    network::ensureDefaultNetwork(hiddenOnly);
    EXPECT_FALSE(QFileInfo::exists(hiddenOnly + "/WORKGROUP"));
}

// The sample network a new user can try reads as a network.
TEST(ExampleNetwork, IsAWorkingNetworkFolder)
{
    TempWorld world(TempWorld::examples() + "/network");
    const QStringList domains = domainNames();
    // Stops the test if the examples were not found; the loop below would otherwise pass without
    // checking anything.
    ASSERT_GE(domains.size(), 2);

    int offline = 0;
    for (const QString& domain : domains) {
        const QList<network::Node> nodes = network::nodes(domain);
        EXPECT_FALSE(nodes.isEmpty()) << domain.toStdString();
        for (const network::Node& node : nodes) {
            SCOPED_TRACE(node.name.toStdString());
            // Read as raw bytes because readIni() takes either kind of line end and would hide a
            // difference. Equal counts mean that each LF has a CR before it.
            const QByteArray ini = TempWorld::readFile(node.folder + "/node.ini");
            EXPECT_EQ(ini.count("\r\n"), ini.count('\n')) << "node.ini uses CR LF";
            EXPECT_FALSE(node.remark.isEmpty());
            EXPECT_TRUE(node.accounts.contains("administrator"));
            EXPECT_GE(network::nodeSections(node).size(), 2) << "a [node] section and WMI data";
            if (node.online) {
                EXPECT_TRUE(node.address.startsWith("127.0.0.")) << node.address.toStdString();
                // That address is the one ensureDefaultNetwork() gives to this computer, so a
                // sample node needs another within the loopback range.
                EXPECT_NE(node.address, "127.0.0.1");
            } else {
                ++offline;
                // This range is reserved for documentation, so the offline sample doesn't point at
                // somebody's real machine.
                EXPECT_TRUE(node.address.startsWith("192.0.2.")) << node.address.toStdString();
            }
            // Its C$ share holds at least one sample file.
            QDirIterator files(node.folder + "/C$", QDir::Files, QDirIterator::Subdirectories);
            EXPECT_TRUE(files.hasNext());
            // The check above doesn't end the test when it fails, so hasNext() is asked again
            // before next() is called.
            if (node.online && files.hasNext()) {
                const QString local = files.next();
                // Builds the network path of the file: the part after the share's folder keeps its
                // leading slash, and slashes turn into backslashes. For a node N, "/docs/a.txt"
                // becomes "\\\\N\\C$\\docs\\a.txt".
                const QString unc = "\\\\" + node.name + "\\C$" +
                                    local.mid((node.folder + "/C$").size()).replace('/', '\\');
                // Lower case on purpose: the way back to the local path has to find the real
                // spelling of the node, the share and each folder below it.
                EXPECT_EQ(platform::paths::toLocal(unc.toLower()).path, local);
            }
        }
        EXPECT_TRUE(QFileInfo(world.network() + "/" + domain).isDir());
    }
    // Counted over all domains together, not for each one.
    EXPECT_EQ(offline, 1);
}
