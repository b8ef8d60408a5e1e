#include "ui/view_conversion.h"

#include <cstdio>
#include <cstdlib>

namespace fractal {

namespace {

// A double is a decimal with finitely many digits; glibc prints them all.
Decimal exactDecimal(double value) {
    char digits[800];
    std::snprintf(digits, sizeof digits, "%.767e", value);
    return Decimal::parse(digits);
}

} // namespace

DeepView exactView(const View& view) {
    return {exactDecimal(view.xmin), exactDecimal(view.xmax), exactDecimal(view.ymin),
            exactDecimal(view.ymax), view.zoomed};
}

View nearestView(const DeepView& view) {
    const auto nearest = [](const Decimal& d) { return std::strtod(d.text().c_str(), nullptr); };
    return {nearest(view.xmin), nearest(view.xmax), nearest(view.ymin), nearest(view.ymax),
            view.zoomed};
}

} // namespace fractal
