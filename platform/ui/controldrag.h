#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <functional>

class QWidget;

namespace platform::ui {

// A drag between the controls of one window, begun by code on a control (the
// manual drag of a Windows control). While it runs the pointer shows the
// dragged control's drag icon, the control under the pointer is told of every
// move (its "drag over" handler, which may change the icon), and the control
// under the pointer when the button is released receives the drop. A control
// without handlers passes the drag to its nearest parent that has some; the
// window's own handlers take what no control takes. The moves and the release
// belong to the drag, not to the controls; Escape ends it without a drop.
class ControlDrag : public QObject {
    Q_OBJECT
public:
    // Position: the pointer in the receiving control's coordinates.
    using Handler = std::function<void(QWidget* source, const QPoint& position)>;

    explicit ControlDrag(QWidget* window);
    ~ControlDrag() override;

    void setHandlers(QWidget* control, Handler over, Handler drop);

    // The icon shown while the control is dragged; a null pixmap shows the
    // ordinary pointer.
    void setDragIcon(QWidget* control, const QPixmap& icon);
    QPixmap dragIcon(QWidget* control) const;

    // Begins a drag of the control (nothing when a drag runs already).
    void begin(QWidget* source);
    // Ends the drag without a drop.
    void end();
    // The dragged control; nullptr while no drag runs.
    QWidget* source() const { return source_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Handlers {
        Handler over;
        Handler drop;
    };
    // The control that takes the drag at a global position, or nullptr.
    QWidget* receiverAt(const QPointF& globalPosition) const;
    void showIcon();

    QWidget* window_;
    QHash<const QWidget*, Handlers> handlers_;
    QHash<const QWidget*, QPixmap> icons_;
    QPointer<QWidget> source_;
    bool cursorSet_ = false;
};

}  // namespace platform::ui
