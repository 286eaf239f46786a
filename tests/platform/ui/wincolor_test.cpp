#include "platform/ui/wincolor.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

TEST(WinColor, RgbValuesConvertBothWays)
{
    const struct {
        std::uint32_t value;
        QColor color;
    } cases[] = {
        {0x000000FFu, QColor(255, 0, 0)},   {0x0000FF00u, QColor(0, 255, 0)},
        {0x00FF0000u, QColor(0, 0, 255)},   {0x00C0E0FFu, QColor(255, 224, 192)},
        {0x00000000u, QColor(0, 0, 0)},     {0x00FFFFFFu, QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromWinColor(c.value), c.color) << std::hex << c.value;
        EXPECT_EQ(toWinColor(c.color), c.value) << std::hex << c.value;
        EXPECT_EQ(translateOleColor(c.value), c.value) << std::hex << c.value;
        EXPECT_FALSE(isSystemColor(c.value));
    }
}

TEST(WinColor, BitsAboveTheColourAreIgnored)
{
    EXPECT_EQ(fromWinColor(0x1200FF00u), QColor(0, 255, 0));
    EXPECT_EQ(translateOleColor(0x7F112233u), 0x00112233u);
    EXPECT_EQ(toWinColor(QColor(1, 2, 3, 100)), 0x00030201u);  // alpha does not count
    EXPECT_EQ(toWinColor(QColor()), 0u);
}

// A palette in which every role has its own colour, so a wrong role shows.
class SystemColors : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = QApplication::palette();
        QPalette p;
        int n = 1;
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            if (role == QPalette::NoRole)
                continue;
            p.setColor(QPalette::Active, QPalette::ColorRole(role), QColor(n, 255 - n, 100));
            p.setColor(QPalette::Inactive, QPalette::ColorRole(role), QColor(n, 255 - n, 100));
            p.setColor(QPalette::Disabled, QPalette::ColorRole(role), QColor(n, 255 - n, 200));
            n += 7;
        }
        QApplication::setPalette(p);
    }
    void TearDown() override { QApplication::setPalette(saved_); }
    QPalette saved_;
};

TEST_F(SystemColors, IndexesFollowThePalette)
{
    const QPalette p = QApplication::palette();
    const struct {
        int index;
        QColor expected;
    } cases[] = {
        {0, p.color(QPalette::Button)},        {1, p.color(QPalette::Dark)},
        {2, p.color(QPalette::Highlight)},     {3, p.color(QPalette::Mid)},
        {4, p.color(QPalette::Window)},        {5, p.color(QPalette::Base)},
        {6, p.color(QPalette::Shadow)},        {7, p.color(QPalette::WindowText)},
        {8, p.color(QPalette::Text)},          {9, p.color(QPalette::HighlightedText)},
        {10, p.color(QPalette::Button)},       {11, p.color(QPalette::Button)},
        {12, p.color(QPalette::Dark)},         {13, p.color(QPalette::Highlight)},
        {14, p.color(QPalette::HighlightedText)}, {15, p.color(QPalette::Button)},
        {16, p.color(QPalette::Dark)},         {17, p.color(QPalette::Disabled, QPalette::Text)},
        {18, p.color(QPalette::ButtonText)},   {19, p.color(QPalette::Text)},
        {20, p.color(QPalette::Light)},        {21, p.color(QPalette::Shadow)},
        {22, p.color(QPalette::Midlight)},     {23, p.color(QPalette::ToolTipText)},
        {24, p.color(QPalette::ToolTipBase)},  {26, p.color(QPalette::Link)},
        {27, p.color(QPalette::Highlight)},    {28, p.color(QPalette::Mid)},
        {29, p.color(QPalette::Highlight)},    {30, p.color(QPalette::Window)},
    };
    for (const auto& c : cases) {
        const std::uint32_t value = SystemColorFlag | static_cast<std::uint32_t>(c.index);
        EXPECT_TRUE(isSystemColor(value));
        EXPECT_EQ(systemColor(c.index), c.expected) << "index " << c.index;
        EXPECT_EQ(fromWinColor(value), c.expected) << "index " << c.index;
        EXPECT_EQ(translateOleColor(value), toWinColor(c.expected)) << "index " << c.index;
    }
    EXPECT_NE(systemColor(5), systemColor(8));  // the palette really tells them apart
}

TEST_F(SystemColors, UnknownIndexesAreBlackAndDoNotTranslate)
{
    for (int index : {25, 31, 40, 255}) {
        const std::uint32_t value = SystemColorFlag | static_cast<std::uint32_t>(index);
        EXPECT_FALSE(systemColor(index).isValid()) << index;
        EXPECT_EQ(fromWinColor(value), QColor(Qt::black)) << index;
        EXPECT_EQ(translateOleColor(value), 0u) << index;
    }
    EXPECT_FALSE(systemColor(-1).isValid());
}

}  // namespace
