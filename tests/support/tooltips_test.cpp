// Menu colours and the balloon tooltip helpers.
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "supportfixture.h"
#include "platform/ui/balloontip.h"
#include "platform/ui/wincolor.h"
#include "quorvane/support/modquorvane.h"

using namespace modQuorvane;

namespace {

class TooltipTest : public SupportTest {};

TEST_F(TooltipTest, MenuBarTakesTheTranslatedColourOfTheLastCall)
{
    const std::uint32_t buttonFace = 0x8000000Fu;
    SetMenuBackColor(form.get(), buttonFace, true);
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

TEST_F(TooltipTest, NoTooltipWindowMeansNothingHappens)
{
    AddTooltipTool(nullptr, form->cmdGO, QStringLiteral("x"));
    SetTooltipBackColor(nullptr, 0);
    UpdateTooltipText(nullptr, form->cmdGO, QStringLiteral("x"));
    SUCCEED();
}

}  // namespace
