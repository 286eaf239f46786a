/*
 * Checks an image list that numbers its pictures from one and gives them back fitted to a single
 * size. The pictures are solid colours, so one pixel tells which picture came back, or whether a
 * spot is covered or transparent. The number returned by adding is the key for later lookups, and
 * an unknown number yields a null pixmap or icon.
 */
#include "platform/ui/imagelist.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

QPixmap filled(int width, int height, const QColor& color)
{
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

TEST(ImageList, NumbersImagesFromOneInTheOrderAdded)
{
    ImageList list;
    QSignalSpy added(&list, &ImageList::added);
    EXPECT_EQ(list.add(filled(16, 16, Qt::red)), 1);
    EXPECT_EQ(list.add(filled(16, 16, Qt::green)), 2);
    EXPECT_EQ(list.add(filled(16, 16, Qt::blue)), 3);
    EXPECT_EQ(list.count(), 3);
    ASSERT_EQ(added.count(), 3);
    EXPECT_EQ(added.at(2).at(0).toInt(), 3);
    EXPECT_EQ(list.pixmap(2).toImage().pixelColor(8, 8), QColor(Qt::green));
    EXPECT_FALSE(list.icon(3).isNull());
    // Three images hold the numbers 1 to 3, so 0 catches a zero-based lookup and 4 is one past the
    // end.
    for (int missing : {0, -1, 4}) {
        EXPECT_TRUE(list.pixmap(missing).isNull()) << missing;
        EXPECT_TRUE(list.icon(missing).isNull()) << missing;
    }
}

TEST(ImageList, ScalesToTheListSizeKeepingTheAspectCentred)
{
    ImageList list(QSize(16, 16));
    const struct {
        QPixmap source;
        QRect covered;  // where the image lands in the 16 x 16 square
    } cases[] = {
        {filled(32, 16, Qt::red), QRect(0, 4, 16, 8)},    // wide: bands above and below
        {filled(8, 32, Qt::red), QRect(6, 0, 4, 16)},     // tall: bands left and right
        {filled(4, 4, Qt::red), QRect(0, 0, 16, 16)},     // small: scaled up
        {filled(48, 48, Qt::red), QRect(0, 0, 16, 16)},   // large: scaled down
    };
    for (const auto& c : cases) {
        const QImage image = list.pixmap(list.add(c.source)).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Inside the band the image shows; outside it is transparent.
                // The band's edge pixels may blend from the smooth scaling.
                const QRect inner = c.covered.adjusted(1, 1, -1, -1);
                // In the wide case, covered rows 4 to 11 give inner rows 5 to 10 and outer rows 3
                // to 12: rows 0 to 2 and 13 to 15 must be transparent, while rows 3, 4, 11 and 12
                // go unchecked. In the square cases the outer rectangle is larger than the image,
                // so just the red part is tested.
                const QRect outer = c.covered.adjusted(-1, -1, 1, 1);
                if (inner.contains(x, y)) {
                    EXPECT_EQ(pixel, QColor(Qt::red)) << x << "," << y << " of " << c.source.width();
                } else if (!outer.contains(x, y)) {
                    EXPECT_EQ(pixel.alpha(), 0) << x << "," << y << " of " << c.source.width();
                }
            }
        }
    }
}

TEST(ImageList, OtherSizesAndBackColour)
{
    ImageList list(QSize(32, 24));
    EXPECT_EQ(list.imageSize(), QSize(32, 24));
    EXPECT_EQ(list.pixmap(list.add(filled(10, 10, Qt::red))).size(), QSize(32, 24));
    list.setBackColor(Qt::gray);
    EXPECT_EQ(list.backColor(), QColor(Qt::gray));
}

}  // namespace
