#pragma once

namespace fractal {

// Tells screen readers what the window's own controls are: the spin edit is one spin button
// whose value is the number typed, the picture control an image. Call once, before the window
// is made.
void installAccessibility();

} // namespace fractal
