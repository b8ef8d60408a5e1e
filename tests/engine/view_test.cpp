/*
 * Checks how a view's bounds follow from presets, zooms, moves and widenings, and how pixels map
 * back to points in it. Most tests start from the Mandelbrot preset, 3.0 wide and 2.4 high over
 * 500 by 400 pixels, so one pixel is 0.006 on both axes and expected bounds can be worked out by
 * hand. Bounds are compared exactly where two paths must agree, and within a stated tolerance
 * where decimal values are rounded.
 */
#include "engine/error.h"
#include "engine/view.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <tuple>

using namespace fractal;

namespace {

// The bounds are zeroed first so that the preset's values can only come from applyPreset. The
// zoomed flag keeps its default, which has to be false, because a zoomed view ignores presets.
View mandelbrotPreset() {
    View view;
    view.xmin = view.xmax = view.ymin = view.ymax = 0;
    applyPreset(view, kMandelbrot);
    return view;
}

void expectView(const View& view, double xmin, double xmax, double ymin, double ymax) {
    EXPECT_EQ(view.xmin, xmin);
    EXPECT_EQ(view.xmax, xmax);
    EXPECT_EQ(view.ymin, ymin);
    EXPECT_EQ(view.ymax, ymax);
}

} // namespace

TEST(Presets, EachTypeSetsItsOwnAndOtherTypesLeaveTheView) {
    View view = mandelbrotPreset();
    expectView(view, -2.1, 0.9, -1.2, 1.2);
    applyPreset(view, kJulia);
    expectView(view, -2.0, 2.0, -1.6, 1.6);
    for (int type : {2, -1, 1000}) {
        applyPreset(view, type);
        expectView(view, -2.0, 2.0, -1.6, 1.6);
    }
    EXPECT_FALSE(view.zoomed);
}

TEST(Presets, AZoomedViewIsKept) {
    View view = mandelbrotPreset();
    zoomTo(view, 0, 0, 250, 200);
    const View zoomed = view;
    applyPreset(view, kJulia);
    applyPreset(view, kMandelbrot);
    expectView(view, zoomed.xmin, zoomed.xmax, zoomed.ymin, zoomed.ymax);
    EXPECT_TRUE(view.zoomed);
}

TEST(PixelPoint, CornersAndCentreOfThePresets) {
    const View view = mandelbrotPreset();
    const Point first = pixelPoint(view, 0, 0);
    EXPECT_EQ(first.x, -2.1);
    EXPECT_EQ(first.y, -1.2);
    // The spacing is the span over 500, not 499, so the last column falls one pixel short of xmax:
    // -2.1 + 3.0 * 499 / 500 = 0.894. Only index 500, one past the picture, lands on 0.9.
    const Point last = pixelPoint(view, 499, 399);
    EXPECT_EQ(last.x, 0.894);
    EXPECT_EQ(last.y, 1.194);
    const Point edge = pixelPoint(view, 500, 400);
    EXPECT_EQ(edge.x, 0.9);
    EXPECT_EQ(edge.y, 1.2);
}

struct ZoomCase {
    const char* name;
    int x0, y0, x1, y1;
    double xmin, xmax, ymin, ymax;
    int ulps; // how far each bound may be from the decimal value
};
class Zoom : public testing::TestWithParam<ZoomCase> {};

TEST_P(Zoom, MapsTheRectangleToTheNextView) {
    const ZoomCase& c = GetParam();
    View view = mandelbrotPreset();
    zoomTo(view, c.x0, c.y0, c.x1, c.y1);
    EXPECT_TRUE(view.zoomed);
    const double got[] = {view.xmin, view.xmax, view.ymin, view.ymax};
    const double want[] = {c.xmin, c.xmax, c.ymin, c.ymax};
    // Widens each expected value by c.ulps neighbouring doubles on both sides. Around an expected
    // 0.0 one such step is the smallest subnormal, so that bound must come out practically exact.
    for (int k = 0; k < 4; ++k) {
        double low = want[k], high = want[k];
        for (int u = 0; u < c.ulps; ++u) {
            low = std::nextafter(low, -INFINITY);
            high = std::nextafter(high, INFINITY);
        }
        EXPECT_GE(got[k], low) << "bound " << k;
        EXPECT_LE(got[k], high) << "bound " << k;
    }
}

// Each bound is the old lower bound plus span * pixel / size. For the click at (120, 80), x is
// -2.1 + 3.0 * 120 / 500 = -1.38 and y is -1.2 + 2.4 * 80 / 400 = -0.72.
INSTANTIATE_TEST_SUITE_P(
    FromTheMandelbrotPreset, Zoom,
    testing::Values(
        ZoomCase{"UpperLeftQuarter", 0, 0, 250, 200, -2.1, -0.6, -1.2, 0.0, 1},
        ZoomCase{"WholePictureRoundsTheSpansFirst", 0, 0, 500, 400, -2.1, 0.9, -1.2, 1.2, 1},
        ZoomCase{"ClickCollapsesToOnePoint", 120, 80, 120, 80, -1.38, -1.38, -0.72, -0.72, 1},
        ZoomCase{"ZeroWidthCollapsesTheRealAxis", 250, 100, 250, 300, -0.6, -0.6, -0.6, 0.6, 1},
        ZoomCase{"BeyondThePictureZoomsOut", -100, -100, 600, 500, -2.7, 1.5, -1.8, 1.8, 1}),
    testsupport::caseName);

TEST(Zoom, ACollapsedViewStaysCollapsed) {
    View view = mandelbrotPreset();
    zoomTo(view, 120, 80, 120, 80);
    const View point = view;
    // With a span of zero every pixel maps to the same point, so even a rectangle larger than the
    // picture cannot widen the view again.
    zoomTo(view, -100, -100, 600, 500);
    expectView(view, point.xmin, point.xmin, point.ymin, point.ymin);
}

TEST(Zoom, OverflowRaisesAndLeavesTheViewAsItWas) {
    View view;
    view.xmin = -DBL_MAX / 2;
    view.xmax = DBL_MAX / 2;
    view.ymin = -1;
    view.ymax = 1;
    const View before = view;
    // The y bounds would fit; the x bound does not, and nothing may change.
    EXPECT_THROW(
        {
            try {
                zoomTo(view, -5000, 0, 5000, 400);
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "Floating point overflow");
                // Rethrown after the message check so that the enclosing EXPECT_THROW still sees
                // the Error.
                throw;
            }
        },
        Error);
    expectView(view, before.xmin, before.xmax, before.ymin, before.ymax);
    EXPECT_FALSE(view.zoomed);

    view.xmin = -DBL_MAX;
    view.xmax = DBL_MAX; // the span itself overflows
    // The new x bounds would both be finite, -DBL_MAX and about -0.996 * DBL_MAX, yet the zoom
    // must fail because the span they are computed from is not.
    EXPECT_THROW(zoomTo(view, 0, 0, 1, 1), Error);
    EXPECT_EQ(view.xmin, -DBL_MAX);
}

TEST(ZoomBetweenPixels, WholePixelsZoomAsADragDoes) {
    const PixelRect rects[] = {
        {0, 0, 250, 200}, {120, 80, 120, 80}, {-100, -100, 600, 500}, {17, 3, 391, 288}};
    for (const PixelRect& r : rects) {
        for (const long denominator : {1L, 2L, 10L}) {
            View drag = mandelbrotPreset(), fraction = mandelbrotPreset();
            zoomTo(drag, r.x0, r.y0, r.x1, r.y1);
            // The same rectangle as numerators over a common denominator: pixel 250 is given as
            // 250 / 1, 500 / 2 and 2500 / 10. The bounds must equal the drag's exactly, not just
            // nearly.
            zoomTo(fraction, {r.x0 * denominator, r.y0 * denominator, r.x1 * denominator,
                              r.y1 * denominator, denominator});
            expectView(fraction, drag.xmin, drag.xmax, drag.ymin, drag.ymax);
            EXPECT_TRUE(fraction.zoomed);
        }
    }
}

TEST(ZoomBetweenPixels, AboutAPointKeepsItsPixelWhereItIs) {
    const struct {
        long x, y, magnify, shrink;
    } cases[] = {{250, 200, 2, 1}, {250, 200, 1, 2}, {0, 0, 5, 4},    {499, 399, 4, 5},
                 {37, 311, 5, 4},  {37, 311, 4, 5},  {123, 45, 2, 1}, {500, 400, 2, 1}};
    for (const auto& c : cases) {
        View view{-0.75, -0.75 + 3e-6, 0.1, 0.1 + 2.4e-6, true};
        const View before = view;
        // The point is passed in half pixels, 2 * c.x over 2, which is the whole pixel c.x. The
        // span becomes the old one times shrink / magnify, so 5 and 4 narrow the view while 4 and
        // 5 widen it.
        zoomTo(view, zoomAbout(2 * c.x, 2 * c.y, 2, c.magnify, c.shrink));
        const double spacing = (view.xmax - view.xmin) / kWidth;
        EXPECT_NEAR(columnX(view, static_cast<int>(c.x)), columnX(before, static_cast<int>(c.x)),
                    spacing * 1e-6);
        EXPECT_NEAR(rowY(view, static_cast<int>(c.y)), rowY(before, static_cast<int>(c.y)),
                    spacing * 1e-6);
        EXPECT_NEAR((view.xmax - view.xmin) * c.magnify / c.shrink, 3e-6, 4e-16); // two roundings
    }
}

TEST(ZoomBetweenPixels, MovingAndWideningKeepThePixelSpacing) {
    const auto near = [](const View& view, std::array<double, 4> bounds) {
        const double got[] = {view.xmin, view.xmax, view.ymin, view.ymax};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], bounds[k], 1e-15) << "bound " << k;
    };
    View view = mandelbrotPreset();
    // Moving by -125 columns and 100 rows shifts x by -0.75 and y by 0.6, with both spans
    // unchanged.
    zoomTo(view, movedBy(-125, 100, 1));
    near(view, {-2.85, 0.15, -0.6, 1.8});
    View wide = mandelbrotPreset();
    // 1024 by 768 adds 524 columns and 368 rows, split evenly: 262 columns and 184 rows on each
    // side.
    zoomTo(wide, widened({1024, 768}));
    near(wide, {-2.1 - 3.0 * 262 / 500, 0.9 + 3.0 * 262 / 500, -1.2 - 2.4 * 184 / 400,
                1.2 + 2.4 * 184 / 400});
    View odd = mandelbrotPreset();
    // One extra column and row leave half a pixel, 0.003, on each side, which a rectangle of whole
    // pixels could not express.
    zoomTo(odd, widened({501, 401}));
    near(odd, {-2.1 - 0.003, 0.9 + 0.003, -1.2 - 0.003, 1.2 + 0.003});
}

TEST(Ordered, PutsTheSmallerCornerFirstOnEachAxis) {
    const struct {
        const char* name;
        PixelRect drag;
        PixelRect expected;
    } cases[] = {
        {"DownRight", {120, 80, 220, 160}, {120, 80, 220, 160}},
        {"UpLeft", {220, 160, 120, 80}, {120, 80, 220, 160}},
        {"UpRight", {120, 160, 220, 80}, {120, 80, 220, 160}},
        {"OutsideAndNegative", {600, -5, -100, 500}, {-100, -5, 600, 500}},
        {"AClick", {7, 9, 7, 9}, {7, 9, 7, 9}},
    };
    // The axes are sorted independently: UpRight swaps only its y values, OutsideAndNegative only
    // its x values. Coordinates outside the picture are kept, not clamped.
    for (const auto& c : cases) {
        const PixelRect r = ordered(c.drag);
        EXPECT_EQ(std::tie(r.x0, r.y0, r.x1, r.y1),
                  std::tie(c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1))
            << c.name;
    }
}
