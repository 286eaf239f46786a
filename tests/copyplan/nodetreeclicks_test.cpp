// Clicks in the network tree.
#include <QTest>

#include "common/window/windowfixture.h"
#include "platform/ui/treeview.h"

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

}  // namespace
