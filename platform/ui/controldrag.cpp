/*
 * Runs a drag between the controls of one window by filtering the whole application's events from
 * begin to end. While it lasts, mouse moves and releases go to the handlers of the control under
 * the pointer instead of to the widgets. The override cursor shows the source's icon, and source_
 * being set marks a drag in progress.
 */
#include "platform/ui/controldrag.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace platform::ui {

ControlDrag::ControlDrag(QWidget* window) : QObject(window), window_(window) {}

ControlDrag::~ControlDrag()
{
    // A drag still running would otherwise leave its override cursor on the application.
    end();
}

void ControlDrag::setHandlers(QWidget* control, Handler over, Handler drop)
{
    handlers_.insert(control, Handlers{std::move(over), std::move(drop)});
}

void ControlDrag::setDragIcon(QWidget* control, const QPixmap& icon)
{
    icons_.insert(control, icon);
    if (source_ == control)
        showIcon();
}

QPixmap ControlDrag::dragIcon(QWidget* control) const
{
    return icons_.value(control);
}

void ControlDrag::begin(QWidget* source)
{
    // A second begin during a drag is ignored, so filter and cursor are set up once.
    if (source_ || !source)
        return;
    source_ = source;
    qApp->installEventFilter(this);
    showIcon();
}

void ControlDrag::end()
{
    if (!source_)
        return;
    source_ = nullptr;
    qApp->removeEventFilter(this);
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

void ControlDrag::showIcon()
{
    const QPixmap icon = icons_.value(source_);
    const QCursor cursor = icon.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(icon, 0, 0);
    // Override cursors stack, so a later icon replaces the top one; end restores just once.
    if (cursorSet_) {
        QApplication::changeOverrideCursor(cursor);
    } else {
        QApplication::setOverrideCursor(cursor);
        cursorSet_ = true;
    }
}

QWidget* ControlDrag::receiverAt(const QPointF& globalPosition) const
{
    // childAt gives the deepest child, and the climb finds its nearest ancestor with handlers:
    // over a plain label in a registered panel, the panel receives. The window itself comes last.
    QWidget* widget = window_->childAt(window_->mapFromGlobal(globalPosition.toPoint()));
    for (; widget && widget != window_; widget = widget->parentWidget()) {
        if (handlers_.contains(widget))
            return widget;
    }
    const QRect area(QPoint(0, 0), window_->size());
    if (handlers_.contains(window_) && area.contains(window_->mapFromGlobal(globalPosition.toPoint())))
        return window_;
    return nullptr;
}

bool ControlDrag::eventFilter(QObject* watched, QEvent* event)
{
    // The window system's events reach the widgets first; the drag takes them there.
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Copied because end clears source_ before the drop handler runs, so that handler already
        // finds the drag over and the cursor restored.
        QWidget* source = source_;
        QWidget* receiver = receiverAt(mouse->globalPosition());
        const bool drop = event->type() == QEvent::MouseButtonRelease;
        if (drop)
            end();
        if (receiver && source) {
            const Handlers& handlers = handlers_[receiver];
            const Handler& handler = drop ? handlers.drop : handlers.over;
            if (handler)
                handler(source, receiver->mapFromGlobal(mouse->globalPosition().toPoint()));
        }
        return true;
    }
    // Swallowed so that no control reacts to another button during the drag.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape cancels: no drop handler is called.
            end();
            return true;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace platform::ui
