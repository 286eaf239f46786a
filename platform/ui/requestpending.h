#pragma once

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace platform::ui {

// The component runtime's request-pending dialog, shown while a call into
// another component (a node's WMI service) has not returned within the
// time-out. Here the call never blocks the window: the caller passes the
// notice's yield to the call, which invokes it after each slice of its wait.
// The yield processes the window's events (it repaints, Abort is seen) and,
// once the call has taken longer than the time-out, shows the text under the
// title in a box that has no modal loop of its own (its OK closes it for the
// rest of the call). The box goes when the notice does, that is when the call
// has returned. It asks for no answer, so
// it does not go through the dialog seam; its object name is
// "RequestPending".
class RequestPendingNotice {
public:
    RequestPendingNotice(QWidget* owner, const QString& title, const QString& text, int timeoutMs);
    ~RequestPendingNotice();
    RequestPendingNotice(const RequestPendingNotice&) = delete;
    RequestPendingNotice& operator=(const RequestPendingNotice&) = delete;

    // Called with the time the call has waited so far.
    void yield(qint64 elapsedMs);

private:
    QPointer<QWidget> owner_;
    QString title_;
    QString text_;
    int timeoutMs_ = 0;
    QPointer<QMessageBox> box_;
    bool offered_ = false;
};

}  // namespace platform::ui
