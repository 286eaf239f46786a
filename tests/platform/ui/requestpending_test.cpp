/*
 * Drives a notice with made-up elapsed times, so no real waiting is needed, and looks for its
 * message box among the application's top-level windows. The box must appear late, stay closed
 * once closed, and vanish with the notice object.
 */
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ui/requestpending.h"

namespace {

QList<QMessageBox*> visibleNotices()
{
    QList<QMessageBox*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->objectName() == "RequestPending" && box->isVisible())
            found << box;
    return found;
}

TEST(RequestPendingNoticeTest, ShowsItsTextOnceTheCallOutlastsTheTimeOut)
{
    QWidget owner;
    {
        // The time-out is 200, and reaching it is not enough: 100 and 200 show nothing, 300 does.
        platform::ui::RequestPendingNotice notice(&owner, "Title", "The node is not responding.", 200);
        notice.yield(100);
        notice.yield(200);
        EXPECT_TRUE(visibleNotices().isEmpty()) << "not before the time-out";
        notice.yield(300);
        const QList<QMessageBox*> shown = visibleNotices();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0]->windowTitle(), "Title");
        EXPECT_EQ(shown[0]->text(), "The node is not responding.");
        EXPECT_FALSE(shown[0]->isModal());

        // Closed by the user, it does not come back while the call lasts.
        shown[0]->close();
        notice.yield(400);
        notice.yield(500);
        EXPECT_TRUE(visibleNotices().isEmpty());
    }
    {
        // The first notice has ended with its block, so the one box counted below belongs to this
        // notice. With a time-out of 0, the first elapsed unit already exceeds it.
        platform::ui::RequestPendingNotice notice(&owner, "Title", "Text", 0);
        notice.yield(1);
        EXPECT_EQ(visibleNotices().size(), 1);
    }
    // The notice is gone with the call.
    QApplication::processEvents();
    EXPECT_TRUE(visibleNotices().isEmpty());
}

}  // namespace
