#pragma once

#include "colour/colouring.h"
#include "colour/palette.h"

#include <string>

namespace fractal {

// The colours chosen in the window's colour panel, as fractal-render's --colour, --palette,
// --density and --offset give them (docs/colour.md). Kept for the run only.
struct ColourChoice {
    bool smooth = false;
    std::string paletteName; // a built-in palette's name or a palette file's path; empty: none
    Palette palette = *builtInPalette(kDefaultPalette); // as its name gives it, with its cycle
    double density = 64;                                // the cycle in use
    double offset = 0;

    // The default rule without a palette: the window's own colours, drawn by its own pass.
    bool isDefault() const { return !smooth && paletteName.empty(); }
    // A palette chosen takes its own cycle; no name goes back to the default palette.
    void choosePalette(std::string name, Palette read);
    Colouring colouring() const;
    bool operator==(const ColourChoice&) const = default;
};

} // namespace fractal
