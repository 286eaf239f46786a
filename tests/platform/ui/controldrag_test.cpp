// The drag of a control inside its window.
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/qtprint.h"
#include "platform/ui/controldrag.h"

namespace {

using platform::ui::ControlDrag;

// A window with a source, a target holding a child without handlers of its
// own, and the window's own handlers; every call is recorded as "what:who".
class ControlDragTest : public ::testing::Test {
protected:
    ControlDragTest()
    {
        window.resize(300, 100);
        source->setGeometry(0, 0, 100, 100);
        target->setGeometry(100, 0, 100, 100);
        inner->setGeometry(10, 10, 50, 50);
        source->setObjectName("source");
        for (QWidget* w : {&window, target})
            drag.setHandlers(
                w, [this, w](QWidget* from, const QPoint&) { calls << "over:" + name(w) + "<" + from->objectName(); },
                [this, w](QWidget* from, const QPoint&) { calls << "drop:" + name(w) + "<" + from->objectName(); });
        window.show();
    }
    QString name(QWidget* w) const { return w == target ? QStringLiteral("target") : QStringLiteral("window"); }

    QWidget window;
    QWidget* source = new QWidget(&window);
    QWidget* target = new QWidget(&window);
    QWidget* inner = new QWidget(target);
    ControlDrag drag{&window};
    QStringList calls;
};

TEST_F(ControlDragTest, MovesAndTheDropGoToTheControlUnderThePointer)
{
    QPixmap icon(8, 8);
    icon.fill(Qt::red);
    drag.setDragIcon(source, icon);
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    drag.begin(source);
    EXPECT_EQ(drag.source(), source);
    // A child without handlers passes the drag to its parent; outside any control, the window takes it.
    QTest::mouseMove(source, QPoint(130, 30));
    QTest::mouseMove(source, QPoint(250, 30));
    QTest::mouseRelease(source, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_EQ(calls, (QStringList{"over:target<source", "over:window<source", "drop:target<source"}));
    EXPECT_EQ(drag.source(), nullptr);
    EXPECT_EQ(drag.dragIcon(source).toImage(), icon.toImage());
}

TEST_F(ControlDragTest, EscapeEndsTheDragWithoutADrop)
{
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    drag.begin(source);
    QTest::keyClick(source, Qt::Key_Escape);
    EXPECT_EQ(drag.source(), nullptr);
    QTest::mouseRelease(source, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
