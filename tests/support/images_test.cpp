// The main window's pictures: the numbered image list, the program icon and
// the small pictures of the status bar, port monitor and about box.
#include "quorvane/support/images.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace images = modQuorvane::images;

namespace {

// How the pixels of a picture are covered.
struct Coverage {
    int opaque = 0;       // alpha 255
    int transparent = 0;  // alpha 0
};

Coverage coverage(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            c.opaque += alpha == 255;
            c.transparent += alpha == 0;
        }
    }
    return c;
}

// A picture of `size` pixels that is really drawn: square, at a device pixel
// ratio of 1, with a transparent background and a solid body.
void expectDrawn(const QPixmap& pixmap, int size, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.width(), size);
    EXPECT_EQ(pixmap.height(), size);
    EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
    const Coverage c = coverage(pixmap);
    const int area = size * size;
    EXPECT_GT(c.opaque, area / 10) << "too little is drawn";
    EXPECT_GT(c.transparent, 0) << "the background is not transparent";
}

// ---- The numbered list at every size it is used at -------------------------

class ImageListAtSize : public ::testing::TestWithParam<int> {};

TEST_P(ImageListAtSize, HoldsTwentyFourDrawnPicturesInNumberOrder)
{
    const int size = GetParam();
    const QList<QPixmap> list = images::imageList1(size);
    ASSERT_EQ(list.size(), images::imageCount);
    ASSERT_EQ(images::imageCount, 24);
    for (int number = 1; number <= images::imageCount; ++number) {
        const QPixmap& listed = list[number - 1];
        expectDrawn(listed, size, qPrintable(QStringLiteral("image %1").arg(number)));
        // Index 0 holds image 1: the list and image() agree picture by picture.
        EXPECT_EQ(listed.toImage(), images::image(number, size).toImage()) << "image " << number;
    }
}

TEST_P(ImageListAtSize, NoTwoPicturesAreAlike)
{
    const int size = GetParam();
    const QList<QPixmap> list = images::imageList1(size);
    ASSERT_EQ(list.size(), images::imageCount);
    QList<QImage> pictures;
    for (const QPixmap& pixmap : list)
        pictures.append(pixmap.toImage());
    for (int a = 0; a < pictures.size(); ++a) {
        for (int b = a + 1; b < pictures.size(); ++b)
            EXPECT_NE(pictures[a], pictures[b]) << "images " << a + 1 << " and " << b + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImageListAtSize, ::testing::Values(16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "px" + std::to_string(info.param);
                         });

// ---- Numbers and sizes outside the list --------------------------------------

TEST(Images, NumbersAndSizesOutsideTheListGiveNothing)
{
    struct Case {
        int number;
        int size;
    };
    const Case cases[] = {
        {0, 16}, {-1, 16}, {25, 16}, {100, 32}, {INT_MIN, 16}, {INT_MAX, 16},  // no such image
        {1, 0},  {24, -16},                                                   // no such size
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(images::image(c.number, c.size).isNull())
            << "image(" << c.number << ", " << c.size << ")";
    }
    EXPECT_TRUE(images::imageList1(0).isEmpty());
    EXPECT_TRUE(images::imageList1(-3).isEmpty());
}

// ---- What the pictures show --------------------------------------------------

// The colour family that most opaque, clearly coloured pixels of a picture
// belong to; pixels with little colour count as grey.
enum class Family { Grey, Red, Yellow, Green, Blue, Other };

const char* name(Family f)
{
    switch (f) {
    case Family::Grey: return "grey";
    case Family::Red: return "red";
    case Family::Yellow: return "yellow";
    case Family::Green: return "green";
    case Family::Blue: return "blue";
    case Family::Other: return "other";
    }
    return "?";
}

Family dominantFamily(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int counts[6] = {};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() < 255)
                continue;
            Family f = Family::Other;
            const int hue = c.hsvHue();
            if (c.hsvSaturationF() < 0.2f || c.valueF() < 0.25f)
                f = Family::Grey;
            else if (hue < 15 || hue >= 340)
                f = Family::Red;
            else if (hue >= 30 && hue < 65)
                f = Family::Yellow;
            else if (hue >= 90 && hue < 160)
                f = Family::Green;
            else if (hue >= 195 && hue < 240)
                f = Family::Blue;
            ++counts[int(f)];
        }
    }
    return Family(std::max_element(std::begin(counts), std::end(counts)) - std::begin(counts));
}

// A wrong picture behind a number shows as the wrong colour.
TEST(Images, EachNumberShowsItsPictureColour)
{
    struct Case {
        int number;
        Family family;
    };
    const Case cases[] = {
        {1, Family::Yellow},   // sad face
        {2, Family::Green},    // check mark
        {6, Family::Grey},     // unlit bulb
        {7, Family::Yellow},   // lit bulb
        {9, Family::Grey},     // drag arrows
        {10, Family::Grey},
        {14, Family::Blue},    // globe
        {16, Family::Blue},    // question mark
        {19, Family::Yellow},  // folder
        {22, Family::Red},     // no-entry sign
    };
    for (const Case& c : cases) {
        for (int size : {16, 32}) {
            EXPECT_STREQ(name(dominantFamily(images::image(c.number, size))), name(c.family))
                << "image " << c.number << " at " << size << " px";
        }
    }
}

// The widest cross-section of an arrow on each side of the picture's centre,
// the cross-sections taken at right angles to the diagonal the arrow runs
// along: the head is much wider than the shaft. `across(x, y)` numbers the
// cross-section a pixel lies on, from 0 to 2 (size - 1).
struct Widest {
    int before = 0;  // cross-sections 0 .. size - 2
    int after = 0;   // cross-sections size .. 2 (size - 1)
};

template <typename Across>
Widest widestCrossSections(const QPixmap& pixmap, Across across)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    std::vector<int> width(std::size_t(2 * size), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (qAlpha(image.pixel(x, y)) == 255)
                ++width[std::size_t(across(x, y, size))];
        }
    }
    Widest w;
    for (int k = 0; k < 2 * size; ++k) {
        int& side = k < size - 1 ? w.before : w.after;
        if (k != size - 1)
            side = std::max(side, width[std::size_t(k)]);
    }
    return w;
}

// The two drag arrows point the way their meaning needs: the head, the wide
// end, lies toward the corner the arrow points to.
TEST(Images, DragArrowsPointUpLeftAndDownLeft)
{
    for (int size : {16, 32}) {
        SCOPED_TRACE(size);
        // Up and left: cross-sections run from the top-left corner (0) to the
        // bottom-right one.
        const Widest upLeft = widestCrossSections(
            images::image(9, size), [](int x, int y, int) { return x + y; });
        EXPECT_GT(upLeft.before, upLeft.after * 3 / 2);
        // Down and left: from the bottom-left corner (0) to the top-right one.
        const Widest downLeft = widestCrossSections(
            images::image(10, size), [](int x, int y, int n) { return x + (n - 1 - y); });
        EXPECT_GT(downLeft.before, downLeft.after * 3 / 2);
    }
}

// ---- The pictures outside the list -------------------------------------------

TEST(Images, ProgramIconComesAt16And32Pixels)
{
    const QIcon icon = images::programIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    for (int size : {16, 32})
        expectDrawn(icon.pixmap(QSize(size, size)), size, "program icon");
}

TEST(Images, StatusBalloonAndLightBulbAreDrawnAtTheirSizes)
{
    expectDrawn(images::helpBalloon(), 16, "help balloon");
    expectDrawn(images::lightBulb(), 33, "light bulb");
    expectDrawn(images::helpBalloon(32), 32, "help balloon, 32 px");
    // The indicator's bulb is lit: yellow, like image 7 and unlike image 6.
    EXPECT_STREQ(name(dominantFamily(images::lightBulb())), name(Family::Yellow));
}

TEST(Images, AboutBoxSwapsTwoDifferentPictures)
{
    const QPixmap first = images::aboutIcon(0);
    const QPixmap second = images::aboutIcon(1);
    expectDrawn(first, 32, "about picture 0");
    expectDrawn(second, 32, "about picture 1");
    EXPECT_NE(first.toImage(), second.toImage());
    EXPECT_TRUE(images::aboutIcon(2).isNull());
    EXPECT_TRUE(images::aboutIcon(-1).isNull());
}

}  // namespace
