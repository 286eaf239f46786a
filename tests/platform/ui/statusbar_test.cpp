/*
 * Checks how a status bar lays out its panels, reports clicks and paints itself. Panels are
 * numbered from 1 in the order they are added, and addPanel() returns that number, which the other
 * calls take. Widths go in as twips and are compared as pixels through toPixelsX(). The layout
 * tests change a text, a visibility or the bar's size and read the label geometry straight
 * afterwards, so the bar has to lay itself out again within the call. The wrapping test at the end
 * uses a bar of its own that is never shown.
 */
#include "platform/ui/statusbar.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ui/twips.h"

using namespace platform::ui;
using Sizing = StatusBar::Sizing;
using Bevel = StatusBar::Bevel;

namespace {

class StatusBarTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on an exposed
    // window when they click, grab or ask for visibility.
    void SetUp() override
    {
        bar.resize(800, bar.height());
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
    // The panel must exist: panelLabel() returns null for a number out of range.
    int widthOf(int panel) const { return bar.panelLabel(panel)->width(); }

    StatusBar bar;
};

TEST_F(StatusBarTest, HeightFollowsTheFont)
{
    EXPECT_EQ(bar.height(), bar.fontMetrics().height() + 8);
    // Equal limits mean a fixed height, so a layout around the bar cannot stretch it.
    EXPECT_EQ(bar.minimumHeight(), bar.maximumHeight());
}

TEST_F(StatusBarTest, AHiddenPanelTakesNoRoom)
{
    // The two numbers are the width and the minimum width, both in twips.
    const int spring = bar.addPanel(Sizing::Spring, 0, 720, Qt::AlignLeft, Bevel::Inset);
    const int fixed = bar.addPanel(Sizing::Fixed, 1440, 0, Qt::AlignLeft, Bevel::Inset);
    const int last = bar.addPanel(Sizing::Fixed, 720, 0, Qt::AlignLeft, Bevel::Inset);
    // Both values are taken before anything is hidden, as the reference for the checks below.
    const int springShown = widthOf(spring);
    const int lastLeft = bar.panelLabel(last)->x();

    bar.setPanelVisible(fixed, false);
    EXPECT_FALSE(bar.panelVisible(fixed));
    EXPECT_FALSE(bar.panelLabel(fixed)->isVisible());
    EXPECT_GT(widthOf(spring), springShown);
    EXPECT_EQ(bar.panelLabel(last)->x(), lastLeft);  // the spring took its room

    bar.setPanelVisible(fixed, true);
    EXPECT_TRUE(bar.panelLabel(fixed)->isVisible());
    // The spring must return to its exact old width, so hiding and showing may not leave a
    // rounding error behind.
    EXPECT_EQ(widthOf(spring), springShown);
}

TEST_F(StatusBarTest, FixedContentsAndSpringPanelsShareTheWidth)
{
    const int fixed = bar.addPanel(Sizing::Fixed, 1440, 0, Qt::AlignLeft, Bevel::Inset);
    const int spring = bar.addPanel(Sizing::Spring, 0, 720, Qt::AlignLeft, Bevel::Inset);
    const int contents = bar.addPanel(Sizing::Contents, 0, 1440, Qt::AlignCenter, Bevel::Inset);
    EXPECT_EQ(bar.panelCount(), 3);

    // 1440 twips are one inch, which is 96 pixels at 96 dots per inch.
    EXPECT_EQ(widthOf(fixed), toPixelsX(1440));
    EXPECT_EQ(widthOf(contents), toPixelsX(1440));  // short text: its minimum

    // Long text widens a contents panel; the spring gives up the room.
    const int springBefore = widthOf(spring);
    const QString longText = "Connected to \\\\NODE17 as administrator since 12:00";
    bar.setPanelText(contents, longText);
    EXPECT_EQ(bar.panelText(contents), longText);
    EXPECT_GT(widthOf(contents), bar.fontMetrics().horizontalAdvance(longText));
    // The spring loses exactly what the contents panel gained over its minimum. If that grew from
    // 96 to 300 pixels, the spring would be 204 narrower.
    EXPECT_EQ(widthOf(spring), springBefore - (widthOf(contents) - toPixelsX(1440)));

    // Left to right, side by side, filling the bar.
    int right = 0;
    for (int panel = 1; panel <= bar.panelCount(); ++panel) {
        const QRect g = bar.panelLabel(panel)->geometry();
        EXPECT_GE(g.left(), right) << "panel " << panel;
        // QRect::right() is the last column inside the rectangle, so one more gives the first free
        // column.
        right = g.right() + 1;
    }
    EXPECT_LE(right, bar.width());
    // Up to two pixels may stay free at the right end.
    EXPECT_GE(right, bar.width() - 2);

    // Narrow: the spring keeps its minimum.
    bar.resize(200, bar.height());
    EXPECT_EQ(widthOf(spring), toPixelsX(720));
    // When the room runs out, the panels keep their widths and are not squeezed to fit the bar.
    EXPECT_EQ(widthOf(fixed), toPixelsX(1440));
}

TEST_F(StatusBarTest, MinimumWidthsHold)
{
    // The larger of width and minimum wins: a fixed panel of 300 with a minimum of 1000 gets 1000.
    // Contents panels without text and springs without room fall back to their minimum.
    const struct {
        Sizing sizing;
        int width;
        int minimum;
        int expected;  // twips
    } cases[] = {
        {Sizing::Fixed, 1440, 0, 1440},
        {Sizing::Fixed, 300, 1000, 1000},
        {Sizing::Contents, 0, 2000, 2000},
        {Sizing::Spring, 0, 3000, 3000},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh bar, so earlier panels take no room. It is never shown, so the
        // widths must be right without a show event.
        StatusBar one;
        one.resize(10, one.height());  // no room left for a spring
        const int panel = one.addPanel(c.sizing, c.width, c.minimum, Qt::AlignLeft, Bevel::None);
        EXPECT_EQ(one.panelLabel(panel)->width(), toPixelsX(c.expected)) << c.width << "/" << c.minimum;
    }
}

TEST_F(StatusBarTest, ClickingAPanelReportsItsNumber)
{
    for (int i = 0; i < 3; ++i)
        bar.addPanel(i == 1 ? Sizing::Spring : Sizing::Fixed, 1200, 0, Qt::AlignLeft, Bevel::Inset);
    QSignalSpy clicked(&bar, &StatusBar::panelClicked);
    const struct {
        int panel;
        Qt::MouseButton button;
    } cases[] = {{1, Qt::LeftButton}, {2, Qt::RightButton}, {3, Qt::MiddleButton}, {2, Qt::LeftButton}};
    for (const auto& c : cases) {
        QLabel* label = bar.panelLabel(c.panel);
        // The click goes to the label, yet the bar has to emit the signal, and for every mouse
        // button used here.
        QTest::mouseClick(label, c.button, {}, label->rect().center());
    }
    // Must stop the test on a wrong count, since the loop reads the recorded signals by position.
    ASSERT_EQ(clicked.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(clicked.at(i).at(0).toInt(), cases[i].panel);

    // Between two panels no panel is clicked.
    const QPoint gap(bar.panelLabel(1)->geometry().right() + 1, bar.height() / 2);
    // The point lies one column past the first panel and the click is sent to the bar itself, so
    // the count must stay at four.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, gap);
    EXPECT_EQ(clicked.count(), 4);
}

TEST_F(StatusBarTest, BevelsGiveTheFrames)
{
    const struct {
        Bevel bevel;
        QFrame::Shape shape;
        QFrame::Shadow shadow;
    } cases[] = {
        {Bevel::None, QFrame::NoFrame, QFrame::Plain},
        {Bevel::Inset, QFrame::Panel, QFrame::Sunken},
        {Bevel::Raised, QFrame::Panel, QFrame::Raised},
    };
    for (const auto& c : cases) {
        const int panel = bar.addPanel(Sizing::Fixed, 1000, 0, Qt::AlignLeft, c.bevel);
        EXPECT_EQ(bar.panelLabel(panel)->frameShape(), c.shape);
        // Without a frame the shadow has no visible effect, so the Plain in the first row is not
        // checked.
        if (c.shape != QFrame::NoFrame) {
            EXPECT_EQ(bar.panelLabel(panel)->frameShadow(), c.shadow);
        }
    }
}

TEST_F(StatusBarTest, APictureShowsBesideTheText)
{
    QPixmap picture(12, 12);
    picture.fill(QColor(255, 0, 255));
    const int panel = bar.addPanel(Sizing::Contents, 0, 0, Qt::AlignLeft, Bevel::None, picture);
    bar.setPanelText(panel, "online");
    QLabel* label = bar.panelLabel(panel);
    const QImage image = label->grab().toImage();
    int magenta = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            magenta += image.pixelColor(x, y) == QColor(255, 0, 255);
    // 12 by 12 pixels make 144, so the picture must be drawn once, unscaled and uncut. The count
    // holds at a device pixel ratio of 1; at 2 the grabbed image would have four times as many.
    EXPECT_EQ(magenta, 144);
    EXPECT_GE(label->contentsRect().left(), 12);  // the text starts after the picture
    EXPECT_GE(label->width(), 12 + bar.fontMetrics().horizontalAdvance("online"));
}

TEST_F(StatusBarTest, BackColourPaintsTheBarAndItsPanels)
{
    bar.addPanel(Sizing::Fixed, 1000, 0, Qt::AlignLeft, Bevel::None);
    bar.setBackColor(QColor(0, 90, 0));
    const QImage image = bar.grab().toImage();
    // Five pixels from the right edge is well past the only panel, which takes 1000 twips of an
    // 800 pixel bar.
    EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() / 2), QColor(0, 90, 0));  // the bar
    const QPoint inPanel = bar.panelLabel(1)->geometry().center();
    // The panel has no text, so its centre shows plain background.
    EXPECT_EQ(image.pixelColor(inPanel.x(), inPanel.y()), QColor(0, 90, 0));
}

TEST_F(StatusBarTest, PanelNumbersOutOfRangeAreIgnored)
{
    bar.addPanel(Sizing::Fixed, 1000, 0, Qt::AlignLeft, Bevel::None);
    bar.setPanelText(0, "x");
    bar.setPanelText(2, "x");
    EXPECT_EQ(bar.panelLabel(0), nullptr);
    EXPECT_EQ(bar.panelLabel(2), nullptr);
    EXPECT_EQ(bar.panelText(2), "");
    // Panel 1 is still empty, so neither call above was redirected to the nearest valid panel.
    EXPECT_EQ(bar.panelText(1), "");
}

}  // namespace

TEST(StatusBarWrapping, PanelsThatDoNotFitGoToAnotherRowAndComeBack)
{
    StatusBar bar;
    bar.addPanel(StatusBar::Sizing::Contents, 0, 300, Qt::AlignLeft, StatusBar::Bevel::Inset);
    bar.addPanel(StatusBar::Sizing::Spring, 0, 300, Qt::AlignLeft, StatusBar::Bevel::Inset);
    bar.resize(400, bar.height());
    const int oneRow = bar.height();
    bar.setWrapping(true);
    // The spy is created after wrapping is switched on, so it counts only the row changes caused
    // by texts.
    QSignalSpy rows(&bar, &StatusBar::rowsChanged);
    bar.setPanelText(1, "short");
    bar.setPanelText(2, "short");
    EXPECT_EQ(bar.rowCount(), 1);
    EXPECT_EQ(bar.height(), oneRow);

    // The second panel's text no longer fits beside the first: a row of its own.
    bar.setPanelText(1, "application.log is  1234 bytes.");
    bar.setPanelText(2, "Last Modified: Wednesday, Sep 30 2026 12:59:59 PM");
    EXPECT_EQ(bar.rowCount(), 2);
    EXPECT_EQ(bar.height(), 2 * oneRow);
    // Two texts were set but the row count changed once, and only a change of rows is signalled.
    EXPECT_EQ(rows.size(), 1);
    for (int number = 1; number <= 2; ++number) {
        const QLabel* label = bar.panelLabel(number);
        // Checks the room inside the frame, so that a wrapped panel shows its whole text.
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())) << number;
        EXPECT_TRUE(bar.rect().contains(label->geometry())) << number;
    }
    EXPECT_GT(bar.panelLabel(2)->y(), bar.panelLabel(1)->y());

    // Short again, or wide enough: one row.
    bar.setPanelText(2, "short");
    EXPECT_EQ(bar.rowCount(), 1);
    EXPECT_EQ(bar.height(), oneRow);
    // The way back to one row is signalled as well.
    EXPECT_EQ(rows.size(), 2);

    // Without wrapping the bar keeps one row whatever its texts.
    bar.setWrapping(false);
    bar.setPanelText(2, "Last Modified: Wednesday, Sep 30 2026 12:59:59 PM");
    // The first panel still has its long text, so both texts together would need a second row if
    // wrapping were on.
    EXPECT_EQ(bar.height(), oneRow);
}
