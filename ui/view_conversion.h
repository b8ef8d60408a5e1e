#pragma once

#include "deep/deep_view.h"
#include "engine/view.h"

namespace fractal {

// The view of doubles as the exact decimals they are, as Deep on takes it.
DeepView exactView(const View& view);

// Each decimal rounded to the nearest double, as strtod reads it and Deep off takes it.
View nearestView(const DeepView& view);

} // namespace fractal
