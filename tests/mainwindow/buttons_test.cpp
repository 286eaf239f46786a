// The window's buttons (Start, Abort, ">>", "<<") show whether they can be
// used: disabled, their caption is greyed as every disabled control's is.
#include <QImage>
#include <QPushButton>

#include "common/window/windowfixture.h"

namespace {

class ButtonsTest : public WindowTest {};

// The pixels of a rendering darker than a dark grey.
int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 64 ? 1 : 0;
    }
    return dark;
}

TEST_F(ButtonsTest, ADisabledButtonsCaptionIsGreyed)
{
    for (QPushButton* button : {form->cmdGO, form->cmdAbort, form->CopyAll, form->RemoveAll}) {
        SCOPED_TRACE(button->text().toStdString());
        button->show();
        button->setEnabled(true);
        const QImage enabled = button->grab().toImage();
        button->setEnabled(false);
        const QImage disabled = button->grab().toImage();

        EXPECT_EQ(button->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
        EXPECT_NE(button->palette().color(QPalette::Disabled, QPalette::ButtonText),
                  button->palette().color(QPalette::Active, QPalette::ButtonText));
        // Enabled, the caption is drawn black; disabled, nothing is.
        EXPECT_GT(darkPixels(enabled), 0);
        EXPECT_EQ(darkPixels(disabled), 0);
    }
}

}  // namespace
