/*
 * Keeps a window alive during a long call: the first yield past the time-out opens a non-modal
 * box, and every yield processes pending events.
 */
#include "platform/ui/requestpending.h"

#include <QMessageBox>

#include "platform/ui/doevents.h"

namespace platform::ui {

RequestPendingNotice::RequestPendingNotice(QWidget* owner, const QString& title, const QString& text, int timeoutMs)
    : owner_(owner), title_(title), text_(text), timeoutMs_(timeoutMs)
{
}

RequestPendingNotice::~RequestPendingNotice()
{
    // A box the user closed has deleted itself and so cleared this QPointer; deleting null does
    // nothing.
    delete box_.data();
}

void RequestPendingNotice::yield(qint64 elapsedMs)
{
    // Shown once: a box the user has closed stays closed for this call.
    if (!offered_ && elapsedMs > timeoutMs_) {
        offered_ = true;
        auto* box = new QMessageBox(QMessageBox::Information, title_, text_, QMessageBox::NoButton, owner_);
        box->setObjectName(QStringLiteral("RequestPending"));
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box_ = box;
        box->show();
    }
    DoEvents();
}

}  // namespace platform::ui
