/*
 * Checks the conversions between QColor and Windows colour values, in which the low byte is red,
 * the next green and the third blue. A value can also carry SystemColorFlag with an index, and
 * then stands for a colour of the current palette. Plain values are tried first, without a
 * fixture. The system colour tests run on a fixture that replaces the application palette before
 * each test and puts the old one back afterwards, and they compare the results with the palettes
 * of real widgets.
 */
#include "platform/ui/wincolor.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QPalette>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

TEST(WinColor, RgbValuesConvertBothWays)
{
    // 0x00C0E0FF shows the byte order: FF is red 255, E0 is green 224 and C0 is blue 192.
    // Exchanging red and blue would pass for black, white and pure green, but not here.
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
    // The top byte 12 is dropped and 00FF00 remains, which is pure green.
    EXPECT_EQ(fromWinColor(0x1200FF00u), QColor(0, 255, 0));
    EXPECT_EQ(translateOleColor(0x7F112233u), 0x00112233u);
    EXPECT_EQ(toWinColor(QColor(1, 2, 3, 100)), 0x00030201u);  // alpha does not count
    // An invalid QColor becomes 0, the value of black.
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
            // NoRole is numbered below NColorRoles, so the loop meets it and has to step over it.
            if (role == QPalette::NoRole)
                continue;
            // Active and inactive share a colour, so the result does not depend on which window
            // has the focus. Disabled differs in its blue part, 200 instead of 100, so a colour
            // taken from that group shows.
            p.setColor(QPalette::Active, QPalette::ColorRole(role), QColor(n, 255 - n, 100));
            p.setColor(QPalette::Inactive, QPalette::ColorRole(role), QColor(n, 255 - n, 100));
            p.setColor(QPalette::Disabled, QPalette::ColorRole(role), QColor(n, 255 - n, 200));
            n += 7;
        }
        QApplication::setPalette(p);
    }
    // The palette belongs to the whole application, so without this later tests would run with
    // these colours.
    void TearDown() override { QApplication::setPalette(saved_); }
    QPalette saved_;
};

// A system colour is the colour Qt draws the same surface with, in every
// form the programs use it (a colour, a Windows value), and it follows the
// palette when that changes.
TEST_F(SystemColors, AreTheColoursQtDrawsTheSameSurfacesWith)
{
    QPushButton button;
    QLineEdit edit;
    // The expected colours are read from the widgets at each call, so the same check serves before
    // and after the palette changes.
    const auto check = [&] {
        const struct {
            int index;
            const char* surface;
            QColor drawn;
        } cases[] = {
            {15, "button face", button.palette().color(QPalette::Button)},
            {18, "button text", button.palette().color(QPalette::ButtonText)},
            {5, "window background", edit.palette().color(QPalette::Base)},
            {8, "window text", edit.palette().color(QPalette::Text)},
            {13, "selected text background", edit.palette().color(QPalette::Highlight)},
            {14, "selected text", edit.palette().color(QPalette::HighlightedText)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.surface);
            const std::uint32_t value = SystemColorFlag | static_cast<std::uint32_t>(c.index);
            EXPECT_TRUE(isSystemColor(value));
            EXPECT_EQ(systemColor(c.index), c.drawn);
            EXPECT_EQ(fromWinColor(value), c.drawn);
            EXPECT_EQ(translateOleColor(value), toWinColor(c.drawn));
        }
    };
    check();
    const QColor before = systemColor(15);

    QPalette changed = QApplication::palette();
    changed.setColor(QPalette::Button, QColor(12, 34, 56));
    changed.setColor(QPalette::Base, QColor(65, 43, 21));
    QApplication::setPalette(changed);
    // The widgets get the new palette directly, so the expected colours are certain to come from
    // it.
    button.setPalette(QApplication::palette());
    edit.setPalette(QApplication::palette());
    check();
    EXPECT_NE(systemColor(15), before);
    EXPECT_EQ(systemColor(15), QColor(12, 34, 56));
}

TEST_F(SystemColors, UnknownIndexesAreBlackAndDoNotTranslate)
{
    // Windows numbers its system colours from 0 to 30 and leaves out 25, so these indexes lie in
    // the gap or past the end.
    for (int index : {25, 31, 40, 255}) {
        const std::uint32_t value = SystemColorFlag | static_cast<std::uint32_t>(index);
        EXPECT_FALSE(systemColor(index).isValid()) << index;
        EXPECT_EQ(fromWinColor(value), QColor(Qt::black)) << index;
        EXPECT_EQ(translateOleColor(value), 0u) << index;
    }
    EXPECT_FALSE(systemColor(-1).isValid());
}

}  // namespace
