// Clicks in the network tree.
#include <QTest>
#include <QTimer>

#include "common/window/windowfixture.h"
#include "platform/ui/treeview.h"
#include "quorvane/support/modquorvane.h"

namespace {

class NodeTreeClickTest : public WindowTest {
protected:
    void click(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers = {})
    {
        const QRect rect = form->tvwNodes->visualItemRect(item);
        QTest::mouseClick(form->tvwNodes->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
};

TEST_F(NodeTreeClickTest, ClickingADomainListsItsNodesAndAgainClosesIt)
{
    QTreeWidgetItem* domain = form->tvwNodes->node(QStringLiteral("CORP"));
    ASSERT_NE(domain, nullptr);
    click(domain);
    EXPECT_EQ(state().CurrentDomain, QStringLiteral("CORP"));
    EXPECT_TRUE(domain->isExpanded());
    EXPECT_EQ(domain->childCount(), 3);
    EXPECT_NE(form->tvwNodes->node(QStringLiteral("\\\\ATLAS")), nullptr);
    EXPECT_EQ(status(), QStringLiteral("Domain CORP has 3 nodes."));

    click(domain);
    EXPECT_FALSE(domain->isExpanded());
}

TEST_F(NodeTreeClickTest, NothingHappensWhileTheTreesAreBusyOrWithAModifier)
{
    QTreeWidgetItem* domain = form->tvwNodes->node(QStringLiteral("CORP"));
    state().TreeBusy = true;
    click(domain);
    EXPECT_EQ(domain->childCount(), 0);
    state().TreeBusy = false;
    click(domain, Qt::ShiftModifier);
    EXPECT_EQ(domain->childCount(), 0);
    EXPECT_TRUE(state().CurrentDomain.isEmpty());
}

TEST_F(NodeTreeClickTest, AClickWhileADomainIsListedIsIgnored)
{
    // SLOW answers its listing after 1.5 s; a click on CORP comes meanwhile.
    world.addDomain(QStringLiteral("SLOW"), 0, 1500);
    world.addNode(QStringLiteral("SLOW"), QStringLiteral("LATE"));
    modQuorvane::GetNetDomains();
    QTreeWidgetItem* slow = form->tvwNodes->node(QStringLiteral("SLOW"));
    ASSERT_NE(slow, nullptr);
    bool clicked = false;
    QTimer::singleShot(300, [&] {
        click(form->tvwNodes->node(QStringLiteral("CORP")));
        clicked = true;
    });
    click(slow);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(state().CurrentDomain, QStringLiteral("SLOW"));
    EXPECT_EQ(slow->childCount(), 1);
    QTreeWidgetItem* corp = form->tvwNodes->node(QStringLiteral("CORP"));
    EXPECT_FALSE(corp->isExpanded());
    EXPECT_EQ(corp->childCount(), 0);
    EXPECT_EQ(status(), QStringLiteral("Domain SLOW has 1 nodes."));
}

}  // namespace
