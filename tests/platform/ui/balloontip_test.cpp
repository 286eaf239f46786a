/*
 * Checks a tooltip window that watches registered widgets and shows a text for them. The fixture
 * puts two buttons in an exposed window, and restOn() sends the tooltip event directly, so no test
 * depends on Qt's hover delay. Behaviour follows from two steps in either order, addTool() for a
 * widget and activate(true) for the tip; showTip() is also called directly, without activation,
 * where only looks or size matter. The tests then read visibility, current tool, geometry and
 * pixels from the tip.
 */
#include "platform/ui/balloontip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

class BalloonTipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        copy = new QPushButton("Copy", &window);
        stop = new QPushButton("Stop", &window);
        layout->addWidget(copy);
        layout->addWidget(stop);
        window.resize(300, 200);
        window.show();
        // A fatal failure in SetUp() keeps the test body from running, so no test works with a
        // window that is not on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // QToolTip is one per application, so a text left showing here could be seen by the next test.
    void TearDown() override { QToolTip::hideText(); }

    // What resting the pointer on a widget makes Qt send; true when it was consumed.
    static bool restOn(QWidget* widget)
    {
        // sendEvent() delivers synchronously, so the tip's state can be checked as soon as this
        // returns.
        const QPoint local = widget->rect().center();
        QHelpEvent event(QEvent::ToolTip, local, widget->mapToGlobal(local));
        return QApplication::sendEvent(widget, &event);
    }

    // Owns both buttons as its children. A tip that a test puts on the stack is destroyed before
    // this member and takes itself off the child list, so it is not deleted twice.
    QWidget window;
    QPushButton* copy = nullptr;
    QPushButton* stop = nullptr;
};

TEST_F(BalloonTipTest, IsATooltipWindowOwnedByItsParent)
{
    // Allocated with new and never deleted here: the parent window destroys it.
    auto* tip = new BalloonTip(&window, true, true);
    EXPECT_EQ(tip->parent(), &window);
    EXPECT_TRUE(tip->isWindow());
    EXPECT_EQ(tip->windowType(), Qt::ToolTip);
    EXPECT_TRUE(tip->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(tip->isBalloon());
    EXPECT_FALSE(tip->isActive());
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(BalloonTipTest, RestingOnAToolShowsItsTipNearThePointerWhileActive)
{
    BalloonTip tip(&window, true, true);
    tip.addTool(copy, "Starts the copy");
    tip.addTool(stop, "Stops it");
    copy->setToolTip("Qt's own tooltip");

    // Inactive: the tip stays hidden and Qt's own tooltip may show.
    restOn(copy);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(QToolTip::isVisible());
    QToolTip::hideText();
    // hideText() only starts a short delay before hiding, so the event loop has to run until the
    // old tooltip is gone; otherwise the check after activation could see it.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));

    tip.activate(true);
    EXPECT_TRUE(restOn(copy));
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.currentTool(), copy);
    EXPECT_FALSE(QToolTip::isVisible());  // consumed
    const QPoint pointer = copy->mapToGlobal(copy->rect().center());
    const QRect at = tip.geometry();
    EXPECT_LE(std::abs(at.top() - pointer.y()), 40) << "the tip is next to the pointer";
    EXPECT_TRUE(at.left() <= pointer.x() && pointer.x() <= at.right());

    restOn(stop);
    EXPECT_EQ(tip.currentTool(), stop);

    // Deactivating hides a tip that is already showing, and later tooltip events no longer bring
    // it up.
    tip.activate(false);
    EXPECT_FALSE(tip.isVisible());
    restOn(copy);
    EXPECT_FALSE(tip.isVisible());
}

TEST_F(BalloonTipTest, WidgetsThatAreNoToolAreLeftAlone)
{
    BalloonTip tip(&window, false, true);
    tip.activate(true);
    tip.addTool(copy, "Copy");
    restOn(stop);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_FALSE(tip.hasTool(stop));
}

TEST_F(BalloonTipTest, LeavingPressingOrHidingTheToolHidesTheTip)
{
    BalloonTip tip(&window, true, true);
    tip.activate(true);
    tip.addTool(copy, "Copy");
    tip.addTool(stop, "Stop");

    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"leave", [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(copy, &leave);
         }},
        {"press", [&] { QTest::mouseClick(copy, Qt::LeftButton); }},
        {"hide", [&] { copy->hide(); }},
    };
    for (const auto& c : cases) {
        // Each round starts from a visible tool, whatever the round before did to it. The hide
        // case comes last, so the button is shown once more after the loop.
        copy->show();
        restOn(copy);
        ASSERT_TRUE(tip.isVisible()) << c.what;
        c.act();
        EXPECT_FALSE(tip.isVisible()) << c.what;
    }

    // Leaving another tool does not hide the tip of this one.
    copy->show();
    restOn(copy);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(stop, &leave);
    EXPECT_TRUE(tip.isVisible());
}

TEST_F(BalloonTipTest, WithoutAlwaysTipOnlyAnActiveWindowShowsTips)
{
    // Not shown yet, so it cannot be the active window during the first check.
    QWidget other;
    auto* tool = new QPushButton("x", &other);
    BalloonTip tip(&other, true, false);
    tip.activate(true);
    tip.addTool(tool, "tip");
    EXPECT_TRUE(restOn(tool));  // consumed, but the window is not active
    EXPECT_FALSE(tip.isVisible());

    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    restOn(tool);
    EXPECT_TRUE(tip.isVisible());
}

TEST_F(BalloonTipTest, ColoursAreKeptAsGivenAndDrawnFromTheLow24Bits)
{
    BalloonTip tip(&window, false, true);
    const struct {
        // The low byte is red, the next green, the third blue: 0x00336699 is drawn as red 0x99,
        // green 0x66, blue 0x33. The top byte does not affect drawing, but the getter must still
        // return it.
        std::uint32_t value;
        QColor drawn;
    } cases[] = {
        {0x00E1FFFFu, QColor(0xFF, 0xFF, 0xE1)},
        {0x80000018u, QColor(0x18, 0x00, 0x00)},  // a system colour value: its low bits only
        {0x00336699u, QColor(0x99, 0x66, 0x33)},
    };
    tip.addTool(copy, "Copy");
    tip.showTip(copy, copy->mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(tip.isVisible());
    for (const auto& c : cases) {
        tip.setTipBackColor(c.value);
        // Inverting the low 24 bits keeps the text colour apart from the back colour; 0x00E1FFFF
        // gives 0x001E0000. The top byte stays as it was.
        tip.setTipTextColor(c.value ^ 0x00FFFFFFu);
        EXPECT_EQ(tip.tipBackColor(), c.value);
        EXPECT_EQ(tip.tipTextColor(), c.value ^ 0x00FFFFFFu);
        const QImage image = tip.grab().toImage();
        // Inside the box, off the text: the back colour.
        EXPECT_EQ(image.pixelColor(3, image.height() / 2), c.drawn) << std::hex << c.value;
    }
}

TEST_F(BalloonTipTest, TextUpdatesWrapAndTitles)
{
    BalloonTip tip(&window, true, true);
    tip.addTool(copy, "Copy");
    EXPECT_EQ(tip.tipText(copy), "Copy");
    tip.updateTipText(copy, "Copies the plan");
    EXPECT_EQ(tip.tipText(copy), "Copies the plan");
    // Updating a widget that was never added must not register it.
    tip.updateTipText(stop, "not a tool");
    EXPECT_FALSE(tip.hasTool(stop));

    const QString longText = QString("many words of help ").repeated(20).trimmed();
    tip.updateTipText(copy, longText);
    tip.setMaxTipWidth(0);  // no limit: one line
    tip.showTip(copy, copy->mapToGlobal(QPoint(5, 5)));
    const QSize oneLine = tip.size();
    EXPECT_GT(oneLine.width(), tip.fontMetrics().horizontalAdvance(longText));

    // The tip is already showing, and its new size is read without another showTip(), so the
    // setter itself has to lay it out again.
    tip.setMaxTipWidth(200);
    EXPECT_EQ(tip.maxTipWidth(), 200);
    EXPECT_LE(tip.width(), 200);
    EXPECT_GT(tip.height(), oneLine.height() + 3 * tip.fontMetrics().height());

    const int untitled = tip.height();
    tip.setTitle("Copy", 2);
    EXPECT_EQ(tip.title(), "Copy");
    EXPECT_EQ(tip.titleIcon(), 2);
    EXPECT_GE(tip.height(), untitled + 16);
}

TEST_F(BalloonTipTest, ADestroyedToolIsDropped)
{
    BalloonTip tip(&window, true, true);
    tip.activate(true);
    auto* extra = new QPushButton("extra", &window);
    extra->show();
    tip.addTool(extra, "Extra");
    restOn(extra);
    ASSERT_TRUE(tip.isVisible());
    // Kept only as an address to look up; it must not be dereferenced after the delete.
    const QWidget* gone = extra;
    delete extra;
    EXPECT_FALSE(tip.hasTool(gone));
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tip.currentTool(), nullptr);
}

}  // namespace
