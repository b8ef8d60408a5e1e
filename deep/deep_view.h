#pragma once

#include "deep/decimal.h"
#include "engine/view.h"

#include <gmpxx.h>
#include <mpfr.h>

#include <optional>
#include <string>
#include <string_view>

namespace fractal {

// The rectangle of the plane in exact decimals, laid out as View: xmax and ymax are the edges
// just past the last column and row.
struct DeepView {
    Decimal xmin = Decimal::parse("-2.1");
    Decimal xmax = Decimal::parse("0.9");
    Decimal ymin = Decimal::parse("-1.2");
    Decimal ymax = Decimal::parse("1.2");
    bool zoomed = false;
};

// As applyPreset: the preset of type 0 or 1 unless the view was zoomed.
void applyPreset(DeepView& view, int type);

// As the default mode's zoomTo, corners ordered, but exact: xmin + x0 (xmax - xmin) / 500. A
// view past the depth rule raises tooDeep, as every reader of a view would refuse it.
void zoomTo(DeepView& view, int x0, int y0, int x1, int y1);

// At corners between pixels, exactly: xmin + x0 (xmax - xmin) / (500 denominator). The
// denominator divides a power of ten, as every rectangle engine/view.h makes does.
void zoomTo(DeepView& view, const PixelFraction& rect);

// The exact real part of column i and imaginary part of row j: xmin + (xmax - xmin) i / W.
mpq_class columnX(const DeepView& view, int i, PictureSize size);
mpq_class rowY(const DeepView& view, int j, PictureSize size);

// The precision that separates neighbouring pixels with extraBits to spare: the bits from the
// largest coordinate down to the smaller pixel spacing, plus extraBits.
mpfr_prec_t pixelPrecision(const DeepView& view, PictureSize size, int extraBits);

// The view as a --view argument, every number exact.
std::string viewText(const DeepView& view);

// "xmin,xmax,ymin,ymax", each an exact decimal; nothing when the text is not four decimals. A
// decimal past the depth rule raises its Decimal::parse error, which says which limit it passes.
std::optional<DeepView> parseDeepView(std::string_view text);

// Raises tooDeep, or tooWide, unless the number, or every bound, keeps the depth rule
// (Decimal::inRange).
void requireInRange(const Decimal& value);
void requireInRange(const DeepView& view);

// xmin <= xmax and ymin <= ymax, as a view given to deep mode must be.
bool isOrdered(const DeepView& view);

} // namespace fractal
