/*
 * Checks that a deep view's edges and pixel coordinates are exact numbers, whatever zooms led to
 * them. Views start from the default window, change through presets, drags, zooms about a point or
 * parsed text, and are read back as decimals or rationals. Since both are exact, the comparisons
 * are equalities with no tolerance, apart from the one with the double-based View and the bounds
 * on a precision. Random drags and zooms use fixed seeds, so a failure repeats.
 */
#include "deep/deep_view.h"
#include "engine/view.h"

#include <gtest/gtest.h>

#include <random>

using namespace fractal;

namespace {

Decimal dec(const char* text) {
    return Decimal::parse(text);
}

void expectView(const DeepView& view, const char* xmin, const char* xmax, const char* ymin,
                const char* ymax) {
    EXPECT_EQ(view.xmin, dec(xmin));
    EXPECT_EQ(view.xmax, dec(xmax));
    EXPECT_EQ(view.ymin, dec(ymin));
    EXPECT_EQ(view.ymax, dec(ymax));
}

TEST(DeepPresets, AreTheDecimalsOfEachTypeAndOtherTypesLeaveTheView) {
    DeepView view;
    applyPreset(view, kJulia);
    expectView(view, "-2", "2", "-1.6", "1.6");
    applyPreset(view, kMandelbrot);
    expectView(view, "-2.1", "0.9", "-1.2", "1.2");
    // 7 is neither preset's type, so the edges of the preset applied before it must survive.
    applyPreset(view, 7);
    expectView(view, "-2.1", "0.9", "-1.2", "1.2");
    // Once the view is marked as zoomed, a preset no longer replaces its edges.
    view.zoomed = true;
    applyPreset(view, kJulia);
    expectView(view, "-2.1", "0.9", "-1.2", "1.2");
}

TEST(DeepZoom, OneDragIsTheExactDecimalOfTheDefaultRule) {
    DeepView view;
    zoomTo(view, 100, 80, 301, 240);
    // -2.1 + 100 * 3 / 500, -2.1 + 301 * 3 / 500, -1.2 + 80 * 2.4 / 400, -1.2 + 240 * 2.4 / 400
    expectView(view, "-1.5", "-0.294", "-0.72", "0.24");
    EXPECT_TRUE(view.zoomed);

    // The same drag on the view of doubles lands only near these decimals, hence a tolerance here
    // and equality above.
    View doubles;
    zoomTo(doubles, 100, 80, 301, 240);
    EXPECT_NEAR(doubles.xmax, -0.294, 2e-16);
    EXPECT_NEAR(doubles.ymin, -0.72, 2e-16);
}

// Equal corners are accepted, not refused: both edges land on -2.1 + 250 * 3 / 500 = -0.6, leaving
// a width of zero.
TEST(DeepZoom, ACollapsedRectangleCollapsesTheViewAsTheDefaultModeDoes) {
    DeepView view;
    zoomTo(view, 250, 10, 250, 10);
    EXPECT_EQ(view.xmin, view.xmax);
    EXPECT_EQ(view.ymin, view.ymax);
    EXPECT_EQ(view.xmin, dec("-0.6"));
}

TEST(DeepZoom, AboutAPointKeepsItsPixelExactlyAtEveryStep) {
    DeepView view;
    std::mt19937 random(7);
    // Each pair is the old width over the new: {2, 1} halves the view, {1, 2} doubles it. The
    // ratios hold only factors 2 and 5, so the new edges are still finite decimals.
    const long factors[][2] = {{2, 1}, {1, 2}, {5, 4}, {4, 5}};
    for (int step = 0; step < 200; ++step) {
        const int x = static_cast<int>(random() % 501), y = static_cast<int>(random() % 401);
        // Two steps in three pick index 0 or 2, the factors that zoom in; every third picks among
        // all four. The view thus tends to shrink while still zooming out at times.
        const auto& f = factors[step % 3 == 2 ? random() % 4 : random() % 2 * 2];
        const DeepView before = view;
        zoomTo(view, zoomAbout(2 * x, 2 * y, 2, f[0], f[1]));
        ASSERT_EQ(columnX(view, x, {}), columnX(before, x, {})) << step;
        ASSERT_EQ(rowY(view, y, {}), rowY(before, y, {})) << step;
        ASSERT_EQ((view.xmax - view.xmin).rational() * f[0] / f[1],
                  (before.xmax - before.xmin).rational());
    }
}

TEST(DeepZoom, WideningKeepsThePixelsOfTheWindowsPicture) {
    DeepView view;
    zoomTo(view, 100, 80, 301, 240);
    for (const PictureSize size : {PictureSize{1024, 768}, PictureSize{1365, 767}}) {
        DeepView wide = view;
        zoomTo(wide, widened(size));
        // Integer division drops half a pixel when the size is odd: for 1365 columns around 500,
        // left is 432 rather than 432.5. Column 432 then lies half a pixel before the window's
        // first column, which halfX and halfY account for below.
        const int left = (size.width - kWidth) / 2, top = (size.height - kHeight) / 2;
        const mpq_class halfX = (view.xmax - view.xmin).rational() / kWidth / 2;
        const mpq_class halfY = (view.ymax - view.ymin).rational() / kHeight / 2;
        const bool oddX = size.width % 2, oddY = size.height % 2;
        EXPECT_EQ(columnX(wide, left, size), columnX(view, 0, {}) - (oddX ? halfX : 0));
        EXPECT_EQ(rowY(wide, top, size), rowY(view, 0, {}) - (oddY ? halfY : 0));
        // The whole span grows by size.width / kWidth, so the pixel spacing stays that of the
        // window.
        EXPECT_EQ(columnX(wide, size.width, size) - columnX(wide, 0, size),
                  (view.xmax - view.xmin).rational() * size.width / kWidth);
    }
}

TEST(DeepZoom, AThousandDragsLoseNoDigit) {
    DeepView view;
    mpq_class xmin(-21, 10), xmax(9, 10), ymin(-12, 10), ymax(12, 10);
    std::mt19937 random(5);
    // The start is below 100 and the end at least 300 or 400, so no drag collapses or reverses the
    // view.
    for (int drag = 0; drag < 1000; ++drag) {
        const int x0 = static_cast<int>(random() % 100),
                  x1 = 400 + static_cast<int>(random() % 101);
        const int y0 = static_cast<int>(random() % 100),
                  y1 = 300 + static_cast<int>(random() % 101);
        zoomTo(view, x0, y0, x1, y1);
        const mpq_class dx = xmax - xmin, dy = ymax - ymin;
        // The far edge is updated first because it is measured from the old near edge; the other
        // order would use the moved one.
        xmax = xmin + dx * x1 / 500;
        xmin = xmin + dx * x0 / 500;
        ymax = ymin + dy * y1 / 400;
        ymin = ymin + dy * y0 / 400;
    }
    EXPECT_EQ(view.xmin.rational(), xmin);
    EXPECT_EQ(view.xmax.rational(), xmax);
    EXPECT_EQ(view.ymin.rational(), ymin);
    EXPECT_EQ(view.ymax.rational(), ymax);
    // Printing and parsing must also keep every digit, of which each drag can add several.
    DeepView reread;
    reread.xmin = Decimal::parse(view.xmin.text());
    reread.ymax = Decimal::parse(view.ymax.text());
    EXPECT_EQ(reread.xmin, view.xmin);
    EXPECT_EQ(reread.ymax, view.ymax);
}

TEST(DeepPixels, ArePointsOfTheExactViewDividedByTheSize) {
    DeepView view;
    const PictureSize size{64, 48};
    EXPECT_EQ(columnX(view, 0, size), mpq_class(-21, 10));
    EXPECT_EQ(columnX(view, 32, size), mpq_class(-3, 5));
    EXPECT_EQ(columnX(view, 1, size), mpq_class(-21, 10) + mpq_class(3, 64));
    EXPECT_EQ(rowY(view, 47, size), mpq_class(-12, 10) + mpq_class(24, 10) * 47 / 48);
    // Row 48 is one past the last, and falls exactly on ymax.
    EXPECT_EQ(rowY(view, 48, size), mpq_class(6, 5));
}

TEST(DeepPixels, ThePrecisionSpansTheCoordinatesDownToTheSpacing) {
    DeepView view;
    const PictureSize size{64, 48};
    EXPECT_EQ(pixelPrecision(view, size, 64), 71); // from below 2^2 down to a spacing above 2^-5
    // The largest coordinate now comes from y, just above 2^-1, and the smallest spacing from x,
    // 2e-300 / 64 or about 2^-1001.6. The precision must span both axes together: either one alone
    // would need far fewer bits.
    view.xmin = dec("-1e-300");
    view.xmax = dec("1e-300");
    view.ymin = dec("0.5");
    view.ymax = dec("0.5000000001");
    const mpfr_prec_t bits = pixelPrecision(view, size, 64);
    EXPECT_GE(bits, 64 + 1002);
    EXPECT_LE(bits, 64 + 1006);
}

} // namespace

namespace {

TEST(DeepViewText, ReadsFourExactDecimalsAndPrintsThemBack) {
    const auto view = parseDeepView("-1.5e-300,2,-0.000000000000000000000000001,1");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->xmin, Decimal::parse("-1.5e-300"));
    // Printing normalizes the notation, so the long third number returns as -1e-27; the next check
    // needs printed text to reproduce itself.
    EXPECT_EQ(viewText(*view), "-1.5e-300,2,-1e-27,1");
    EXPECT_EQ(viewText(*parseDeepView(viewText(*view))), viewText(*view));
    EXPECT_TRUE(isOrdered(*view));
    // Too few numbers, too many, a non-number, an empty field and an empty text each give no view.
    for (const char* bad : {"1,2,3", "1,2,3,4,5", "1,2,x,4", "1,,3,4", ""})
        EXPECT_FALSE(parseDeepView(bad)) << bad;
    // A reversed view still parses; isOrdered is what rejects it, here first for x, then for y by
    // a mere 1e-300.
    EXPECT_FALSE(isOrdered(*parseDeepView("2,1,0,1")));
    EXPECT_FALSE(isOrdered(*parseDeepView("0,1,1e-300,0")));
}

} // namespace
