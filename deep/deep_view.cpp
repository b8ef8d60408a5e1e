/*
 * Derives zoomed views, pixel coordinates, a working precision and a text form from a view's four
 * exact decimal bounds. Zooms stay in decimals, so one zoom after another gathers no rounding
 * error, while pixel coordinates go over to rationals, since a division by a picture size need not
 * end in decimals. Rounding enters only where a precision is chosen, never in a coordinate.
 */
#include "deep/deep_view.h"

#include "deep/big_float.h"
#include "deep/deep_error.h"
#include "engine/error.h"

#include <algorithm>

namespace fractal {

// A type other than these two leaves the bounds as they are.
void applyPreset(DeepView& view, int type) {
    if (view.zoomed)
        return;
    if (type == kMandelbrot) {
        view.xmin = Decimal::parse("-2.1");
        view.xmax = Decimal::parse("0.9");
        view.ymin = Decimal::parse("-1.2");
        view.ymax = Decimal::parse("1.2");
    } else if (type == kJulia) {
        view.xmin = Decimal::parse("-2");
        view.xmax = Decimal::parse("2");
        view.ymin = Decimal::parse("-1.6");
        view.ymax = Decimal::parse("1.6");
    }
}

void zoomTo(DeepView& view, int x0, int y0, int x1, int y1) {
    const Decimal dx = view.xmax - view.xmin;
    const Decimal dy = view.ymax - view.ymin;
    DeepView next;
    next.xmin = view.xmin + (dx * x0).dividedBy(kWidth);
    next.xmax = view.xmin + (dx * x1).dividedBy(kWidth);
    next.ymin = view.ymin + (dy * y0).dividedBy(kHeight);
    next.ymax = view.ymin + (dy * y1).dividedBy(kHeight);
    next.zoomed = true;
    // Checked before the assignment, so a throw leaves the caller's view as it was.
    requireInRange(next);
    view = next;
}

void zoomTo(DeepView& view, const PixelFraction& rect) {
    const Decimal dx = view.xmax - view.xmin;
    const Decimal dy = view.ymax - view.ymin;
    // The corners count in parts of a pixel, so the divisor grows with them: x0 = 201 at
    // denominator 2 is 100.5 pixels.
    const long across = kWidth * rect.denominator;
    const long down = kHeight * rect.denominator;
    DeepView next;
    next.xmin = view.xmin + (dx * rect.x0).dividedBy(across);
    next.xmax = view.xmin + (dx * rect.x1).dividedBy(across);
    next.ymin = view.ymin + (dy * rect.y0).dividedBy(down);
    next.ymax = view.ymin + (dy * rect.y1).dividedBy(down);
    next.zoomed = true;
    view = next;
}

namespace {

mpq_class pixelEdge(const Decimal& low, const Decimal& high, int k, int count) {
    // Scaling low by count leaves a single division, made in rationals: from -2.1 to 0.9, k = 250
    // of 500 gives (-1050 + 750) / 500 = -0.6.
    mpq_class value = ((low * count) + (high - low) * k).rational();
    value /= count;
    return value;
}

// floor(log2 |value|) for a non-zero value, near enough for choosing a precision.
long binaryExponent(const mpq_class& value) {
    BigFloat rounded(64, value);
    return mpfr_get_exp(rounded.get());
}

} // namespace

mpq_class columnX(const DeepView& view, int i, PictureSize size) {
    return pixelEdge(view.xmin, view.xmax, i, size.width);
}

mpq_class rowY(const DeepView& view, int j, PictureSize size) {
    return pixelEdge(view.ymin, view.ymax, j, size.height);
}

// For the Mandelbrot preset at 500 by 400 the largest exponent is 2, from 2.1, and the spacing
// 0.006 has -7, less 1 for margin: 2 + 8 + extraBits, and never under 53. Zero bounds and zero
// spacings are passed over, as zero has no exponent.
mpfr_prec_t pixelPrecision(const DeepView& view, PictureSize size, int extraBits) {
    long largest = 1;
    for (const Decimal* bound : {&view.xmin, &view.xmax, &view.ymin, &view.ymax})
        if (bound->sign() != 0)
            largest = std::max(largest, binaryExponent(bound->rational()));
    long smallest = largest;
    const mpq_class spacingX = (view.xmax - view.xmin).rational() / size.width;
    const mpq_class spacingY = (view.ymax - view.ymin).rational() / size.height;
    for (const mpq_class& spacing : {spacingX, spacingY})
        if (sgn(spacing) != 0)
            smallest = std::min(smallest, binaryExponent(abs(spacing)) - 1);
    return static_cast<mpfr_prec_t>(std::max(53L, largest - smallest + extraBits));
}

std::string viewText(const DeepView& view) {
    return view.xmin.text() + "," + view.xmax.text() + "," + view.ymin.text() + "," +
           view.ymax.text();
}

std::optional<DeepView> parseDeepView(std::string_view text) {
    DeepView view;
    view.zoomed = true;
    Decimal* bounds[] = {&view.xmin, &view.xmax, &view.ymin, &view.ymax};
    for (int k = 0; k < 4; ++k) {
        const std::size_t comma = text.find(',');
        // The first three numbers must end at a comma and the fourth must not, so three or five
        // fields give nothing.
        if ((k < 3) == (comma == std::string_view::npos))
            return std::nullopt;
        try {
            *bounds[k] = Decimal::parse(text.substr(0, comma));
        } catch (const Error& error) {
            // Only the message tells text that is no decimal from one past the depth rule, which
            // goes on to the caller.
            if (std::string_view(error.what()) != kNotADecimal)
                throw;
            return std::nullopt;
        }
        text = k < 3 ? text.substr(comma + 1) : std::string_view{};
    }
    return view;
}

void requireInRange(const Decimal& value) {
    if (!value.inRange())
        throw Error(value.exponent() < -Decimal::kMaxExponent ? tooDeep(Decimal::kMaxExponent)
                                                              : tooWide(Decimal::kMaxExponent));
}

void requireInRange(const DeepView& view) {
    for (const Decimal* bound : {&view.xmin, &view.xmax, &view.ymin, &view.ymax})
        requireInRange(*bound);
}

// Equal bounds pass, so a spacing may be zero.
bool isOrdered(const DeepView& view) {
    return view.xmin <= view.xmax && view.ymin <= view.ymax;
}

} // namespace fractal
