// The copy plan's panel: its construction, the drags it takes part in, and
// the events of the copy-paths tree's viewport.
#include "quorvane/copyplan/copyplanpanel.h"

#include <QDropEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "platform/ui/controldrag.h"
#include "platform/ui/treeview.h"
#include "quorvane/copyplan/core/copyplan.h"
#include "quorvane/support/mainform.h"

namespace copyplan {

CopyPlanPanel::CopyPlanPanel(const Controls& controls, platform::ui::RichTextBox* historyLog,
                             modQuorvane::MainForm& form, Window window, QObject* parent)
    : QObject(parent), ui_(controls), txtLog(historyLog), form_(form), window_(std::move(window))
{
    setObjectName(QStringLiteral("copyPlanPanel"));
    plan_ = new CopyPlan(this);
    drag_ = new platform::ui::ControlDrag(form_.formWidget());
    connectCopyPlan();
    connectDrags();
}

CopyPlanPanel::~CopyPlanPanel() = default;

QWidget* CopyPlanPanel::owner() const
{
    return form_.formWidget();
}

void CopyPlanPanel::connectDrags()
{
    // Nodes dragged from the network tree: what each control does when they
    // pass over it or are dropped on it.
    const auto over = [this](void (CopyPlanPanel::*handler)(QWidget*)) {
        return [this, handler](QWidget* source, const QPoint&) { (this->*handler)(source); };
    };
    drag_->setHandlers(ui_.lstSelected, over(&CopyPlanPanel::lstSelected_DragOver),
                       [this](QWidget* source, const QPoint&) { lstSelected_DragDrop(source); });
    drag_->setHandlers(ui_.tvwNodes, over(&CopyPlanPanel::tvwNodes_DragOver), {});
    drag_->setHandlers(ui_.DestFrame, over(&CopyPlanPanel::DestFrame_DragOver), {});
    drag_->setHandlers(
        ui_.tvwCopyPath, [this](QWidget* source, const QPoint& position) { tvwCopyPath_DragOver(source, position); },
        [this](QWidget* source, const QPoint& position) { tvwCopyPath_DragDrop(source, position); });
    drag_->setHandlers(owner(), over(&CopyPlanPanel::Form_DragOver), {});
}

bool CopyPlanPanel::copyPathViewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint position = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton) {
            copyPathPress_ = position;
            copyPathPressed_ = true;
            return false;
        }
        // The right button opens the popup; it does not select on its own.
        tvwCopyPath_MouseDown(mouse->button(), mouse->modifiers(), position);
        return mouse->button() == Qt::RightButton;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        tvwCopyPath_MouseMove(mouse->buttons(), mouse->modifiers(), mouse->position().toPoint());
        // With the left button held the tree does not select as the pointer moves.
        return mouse->buttons() & Qt::LeftButton;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint position = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton)
            copyPathPressed_ = false;
        // A click on an item's expand mark is the tree's own.
        const QTreeWidgetItem* item = ui_.tvwCopyPath->itemAt(position);
        if (!item || position.x() >= ui_.tvwCopyPath->visualItemRect(item).left())
            tvwCopyPath_MouseUp(mouse->button(), mouse->modifiers(), position);
        if (mouse->button() == Qt::LeftButton)
            tvwCopyPath_Click();
        return false;
    }
    case QEvent::MouseButtonDblClick:
        tvwCopyPath_DblClick();
        return false;
    case QEvent::DragEnter:
        // A move follows every enter: the move says where a drop is taken.
        event->accept();
        return true;
    case QEvent::DragMove: {
        // Files dragged from another program: the effect follows the item under the pointer.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (tvwCopyPath_OLEDragOver(drag->position().toPoint())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->setDropAction(Qt::IgnoreAction);
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The drop runs once the dragging program has its answer.
        const QList<QUrl> urls = drop->mimeData()->urls();
        const QPoint position = drop->position().toPoint();
        QMetaObject::invokeMethod(
            this, [this, urls, position] { tvwCopyPath_OLEDragDrop(urls, position); }, Qt::QueuedConnection);
        return true;
    }
    default: return false;
    }
}

}  // namespace copyplan
