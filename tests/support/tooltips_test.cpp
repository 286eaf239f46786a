// Menu colours and the balloon tooltip helpers.
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "platform/ui/balloontip.h"
#include "platform/ui/wincolor.h"
#include "quorvane/support/state.h"
#include "quorvane/support/tooltips.h"
#include "supportfixture.h"

using namespace modQuorvane;

namespace {

// Drives the menu colour and balloon tooltip helpers against a real main window and reads the
// results back from the menus' palettes and the tip's getters. The tooltip tests first make a tip
// with CreateTooltipWindow, which also records it in the program-wide state, then name the window
// each later call is meant for. The fixture is built anew for each test, so no colour or handle
// carries over.
class TooltipTest : public SupportTest {};

TEST_F(TooltipTest, MenuBarTakesTheTranslatedColourOfTheLastCall)
{
    const std::uint32_t buttonFace = 0x8000000Fu;
    SetMenuBackColor(form.get(), buttonFace, true);
    // The top bit marks a system colour and the low byte is its index: 0x8000000F gives 0x0F,
    // which is 15.
    const QColor face = platform::ui::systemColor(15);
    EXPECT_EQ(form->menuBar()->palette().color(QPalette::Window), face);
    EXPECT_EQ(form->mnuConfig->palette().color(QPalette::Window), face);
    SetMenuBackColor(form.get(), 0x00FF00, true);
    EXPECT_EQ(form->menuBar()->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(form->mnunetinfo1->palette().color(QPalette::Window), QColor(0, 255, 0));
}

TEST_F(TooltipTest, TheTooltipWindowKeepsItsSettings)
{
    platform::ui::BalloonTip* tip = CreateTooltipWindow(form.get(), true, false);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(state().TooltipHandle, tip);
    ActivateTooltip(tip);
    EXPECT_TRUE(tip->isActive());
    // A system colour is passed on unchanged, not translated.
    SetTooltipBackColor(tip, 0x8000000Fu);
    EXPECT_EQ(tip->tipBackColor(), 0x8000000Fu);
    SetTooltipTextColor(tip, 0x0000FF);
    EXPECT_EQ(tip->tipTextColor(), 0x0000FFu);
    SetTooltipMaxWidth(tip, 650);
    EXPECT_EQ(tip->maxTipWidth(), 650);
    SetTooltipTitle(tip, QStringLiteral("Title"), 1);
    EXPECT_EQ(tip->title(), QStringLiteral("Title"));
    AddTooltipTool(tip, form->cmdGO, QStringLiteral("Press here to begin."));
    UpdateTooltipText(tip, form->cmdGO, QStringLiteral("Other"));
    EXPECT_EQ(tip->tipText(form->cmdGO), QStringLiteral("Other"));
}

TEST_F(TooltipTest, WithoutATooltipWindowTheCallsLeaveTheLastOneAlone)
{
    // Start-up goes on without tooltips when none could be made: the calls
    // then reach no window, not the last one made.
    platform::ui::BalloonTip* tip = CreateTooltipWindow(form.get(), true, false);
    ASSERT_NE(tip, nullptr);
    AddTooltipTool(tip, form->cmdGO, QStringLiteral("Press here to begin."));
    SetTooltipBackColor(tip, 0xFFFFFF);

    // The null calls use values the tip does not hold, so falling back to the recorded handle
    // would show: lstSelected was never added, and 0 is not 0xFFFFFF.
    AddTooltipTool(nullptr, form->lstSelected, QStringLiteral("x"));
    SetTooltipBackColor(nullptr, 0);
    SetTooltipTextColor(nullptr, 0xFF);
    SetTooltipMaxWidth(nullptr, 10);
    SetTooltipTitle(nullptr, QStringLiteral("x"), 2);
    UpdateTooltipText(nullptr, form->cmdGO, QStringLiteral("x"));
    ActivateTooltip(nullptr);

    EXPECT_FALSE(tip->hasTool(form->lstSelected));
    EXPECT_EQ(tip->tipText(form->cmdGO), QStringLiteral("Press here to begin."));
    EXPECT_EQ(tip->tipBackColor(), 0xFFFFFFu);
    // Nothing has activated this tip, so it could be active only if the null call had reached it.
    EXPECT_FALSE(tip->isActive());
    EXPECT_EQ(state().TooltipHandle, tip);
}

}  // namespace
