/*
 * Turns the chosen palette and cycle into a Colouring.
 */
#include "ui/colour_choice.h"

#include <utility>

namespace fractal {

void ColourChoice::choosePalette(std::string name, Palette read) {
    paletteName = std::move(name);
    palette = std::move(read);
    density = palette.density;
    offset = palette.offset;
}

Colouring ColourChoice::colouring() const {
    Colouring colouring;
    if (isDefault())
        return colouring;
    colouring.smooth = smooth;
    // Only the stops come from the palette: density and offset may have been changed since it was
    // chosen.
    colouring.palette = Palette{palette.stops, density, offset};
    return colouring;
}

} // namespace fractal
