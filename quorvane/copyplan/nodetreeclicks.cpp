// Clicks in the network tree.
#include "platform/ui/doevents.h"
#include "platform/ui/treeview.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/modquorvane.h"

void frmQuorvane::tvwNodes_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position)
{
    modQuorvane::State& s = modQuorvane::state();
    // While the tree is being listed (the click came during its wait), a
    // click would start a second listing: it is ignored.
    if (s.TreeBusy || s.NetBrowsing || !tvwNodes->itemAt(position))
        return;
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return;
    // What follows acts on the tree's selected item.
    QTreeWidgetItem* selected = tvwNodes->currentItem();
    if (!selected || button != Qt::LeftButton)
        return;
    if (selected->isExpanded()) {
        selected->setExpanded(false);
        return;
    }
    selected->setExpanded(true);
    if (tvwNodes->image(selected) == 3) {
        // A domain opened: list its nodes.
        s.CurrentDomain = platform::ui::TreeView::key(selected);
        setFormMousePointer(platform::ui::MousePointer::Hourglass);
        platform::ui::DoEvents();
        modQuorvane::GetNetNeighborhood();
        setFormMousePointer(platform::ui::MousePointer::Default);
        platform::ui::DoEvents();
    }
}
