// The node tree filled from NET VIEW, through the real interpreter.
#include <QListWidget>

#include "supportfixture.h"
#include "platform/core/net.h"
#include "platform/ui/treeview.h"
#include "quorvane/support/modquorvane.h"
#include "quorvane/support/netview.h"

using namespace modQuorvane;
using platform::ui::TreeView;

namespace {

QStringList childTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

TEST(NetViewReading, DomainsAreTheLinesBetweenTheSeparatorAndTheEnd)
{
    const QString output = QStringLiteral("Domain\r\n\r\n") + QString(79, QLatin1Char('-')) +
                           QStringLiteral("\r\nCORP\r\nMyDomain extra words\r\n\r\nThe command completed successfully."
                                          "\r\n\r\nQUORVANE\r\n");
    EXPECT_EQ(netview::domainNames(output), (QStringList{QStringLiteral("CORP"), QStringLiteral("MyDomain")}));
    // A listing still being written has no separator yet: no domains.
    EXPECT_TRUE(netview::domainNames(QStringLiteral("Domain\r\n\r\n")).isEmpty());
}

TEST(NetViewReading, NodeLines)
{
    EXPECT_EQ(netview::nodeName(QStringLiteral("\\\\pc-1                  the printer room")),
              std::optional<QString>(QStringLiteral("\\\\PC-1")));
    EXPECT_EQ(netview::nodeName(QStringLiteral("Server Name            Remark")), std::nullopt);
    EXPECT_TRUE(netview::isBrowseFailure(QStringLiteral("System Error 6118 has occurred.")));
    EXPECT_FALSE(netview::isBrowseFailure(QStringLiteral("System error 6118 has occurred.")));
}

TEST(NodeNames, OnlyLettersDigitsAndAFewMarksAreAccepted)
{
    for (const char* good : {"\\\\ATLAS", "\\\\pc-1", "\\\\node_2.corp"})
        EXPECT_TRUE(IsValidNodeName(QString::fromLatin1(good))) << good;
    for (const char* bad : {"ATLAS", "\\\\", "\\\\A B", "\\\\A\"B", "\\\\A&B", "\\\\A%B", "\\\\A>B", "\\\\A\\B"})
        EXPECT_FALSE(IsValidNodeName(QString::fromLatin1(bad))) << bad;
}

TEST(NodeNames, TheDomainOfANodeListingIsOneLiteralArgument)
{
    EXPECT_EQ(NodeListingCommand(QStringLiteral("CORP%NET")),
              QStringLiteral("@NET VIEW /DOMAIN:\"CORP%%NET\">C:\\PIPE.TXT"));
}

class BrowseTest : public SupportTest {
protected:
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
    TempWorld::writeFile(world.network() + QStringLiteral("/x"), {});
    for (const char* gone : {"MyDomain", "WORKGROUP"})
        QDir(world.network() + QLatin1Char('/') + QLatin1String(gone)).removeRecursively();
    GetNetDomains();
    EXPECT_EQ(status(), QStringLiteral("Network shows 1 Windows Domain."));
    QDir(world.network() + QStringLiteral("/CORP")).removeRecursively();
    GetNetDomains();
    EXPECT_EQ(status(), QStringLiteral("Network shows 0 Windows Domain."));
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("ROOT"))), QStringList());
}

TEST_F(BrowseTest, NodesOfTheClickedDomain)
{
    GetNetDomains();
    form->lstSelected->addItem(QStringLiteral("\\\\BOREAS"));
    state().CurrentDomain = QStringLiteral("CORP");
    GetNetNeighborhood();
    QTreeWidgetItem* domain = tree()->node(QStringLiteral("CORP"));
    EXPECT_EQ(childTexts(domain), (QStringList{QStringLiteral("\\\\ATLAS"), QStringLiteral("\\\\BOREAS")}));
    EXPECT_EQ(tree()->image(tree()->node(QStringLiteral("\\\\ATLAS"))), 4);
    // A node that is selected already shows the selected image.
    EXPECT_EQ(tree()->image(tree()->node(QStringLiteral("\\\\BOREAS"))), 5);
    EXPECT_EQ(TreeView::foreColor(tree()->node(QStringLiteral("\\\\ATLAS"))), QColor(0, 0, 0x80));
    EXPECT_EQ(status(), QStringLiteral("Domain CORP has 2 nodes."));
    EXPECT_TRUE(history().contains(QStringLiteral("Getting Nodes in CORP...")));

    // Listing again adds nothing twice.
    GetNetNeighborhood();
    EXPECT_EQ(domain->childCount(), 2);
}

TEST_F(BrowseTest, AnEmptyCurrentDomainTouchesNothing)
{
    GetNetDomains();
    form->setStatusText(QStringLiteral("unchanged"));
    const QString before = history();
    GetNetNeighborhood();
    EXPECT_EQ(status(), QStringLiteral("unchanged"));
    EXPECT_EQ(history(), before);
}

TEST_F(BrowseTest, AFailingDomainReportsAndShowsTheDefaultListing)
{
    world.addDomain(QStringLiteral("BROKEN"), 53);
    // This computer is in CORP, the domain a plain NET VIEW lists.
    world.addNode(QStringLiteral("CORP"), platform::net::computerName());
    GetNetDomains();
    state().CurrentDomain = QStringLiteral("BROKEN");
    GetNetNeighborhood();
    EXPECT_EQ(status(), QStringLiteral("Ready."));
    EXPECT_TRUE(history().contains(QStringLiteral("Can't Browse Network"))) << history().toStdString();
    // Then the output of a plain NET VIEW follows.
    EXPECT_TRUE(history().contains(QStringLiteral("Server Name"))) << history().toStdString();
    EXPECT_EQ(tree()->node(QStringLiteral("BROKEN"))->childCount(), 0);
}

TEST_F(BrowseTest, ASlowDomainIsListedWhenItAnswers)
{
    world.addDomain(QStringLiteral("SLOW"), 0, 2500);
    world.addNode(QStringLiteral("SLOW"), QStringLiteral("LATE"));
    GetNetDomains();
    state().CurrentDomain = QStringLiteral("SLOW");
    GetNetNeighborhood();
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("SLOW"))), QStringList{QStringLiteral("\\\\LATE")});
    EXPECT_EQ(status(), QStringLiteral("Domain SLOW has 1 nodes."));
}

TEST_F(BrowseTest, NodeNamesThatCouldActOnACommandLineAreRefused)
{
    world.addNode(QStringLiteral("CORP"), QStringLiteral("EVIL&X"));
    GetNetDomains();
    state().CurrentDomain = QStringLiteral("CORP");
    GetNetNeighborhood();
    EXPECT_EQ(tree()->node(QStringLiteral("\\\\EVIL&X")), nullptr);
    EXPECT_TRUE(history().contains(QStringLiteral("Not a valid node name: \\\\EVIL&X")));
    EXPECT_EQ(tree()->node(QStringLiteral("CORP"))->childCount(), 2);
}

TEST_F(BrowseTest, DomainNamesAreQuotedForTheCommandLine)
{
    world.addDomain(QStringLiteral("LAB%PATH%"));
    world.addNode(QStringLiteral("LAB%PATH%"), QStringLiteral("PROBE"));
    world.addDomain(QStringLiteral("Q\"UOTE"));
    GetNetDomains();
    state().CurrentDomain = QStringLiteral("LAB%PATH%");
    GetNetNeighborhood();
    EXPECT_EQ(childTexts(tree()->node(QStringLiteral("LAB%PATH%"))), QStringList{QStringLiteral("\\\\PROBE")});

    // A name that cannot be one quoted argument is not put on a command line.
    state().CurrentDomain = QStringLiteral("Q\"UOTE");
    GetNetNeighborhood();
    EXPECT_TRUE(history().contains(QStringLiteral("Can't list the nodes of Q\"UOTE")));
}

}  // namespace
