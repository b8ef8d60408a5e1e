#pragma once

#include "colour/palette.h"

#include <string>
#include <string_view>

namespace fractal {

// A palette as text, one line each: "#rrggbb" a colour stop, in order; "density N" and
// "offset N" its cycle (docs/colour.md). Blank lines and lines starting with ";" are skipped.
// name only names the file in the errors.
Palette parsePalette(std::string_view text, std::string_view name);

// The text that parsePalette reads back as the same palette: the density and offset, each the
// shortest number that reads back the same, then the stops in lower case.
std::string paletteText(const Palette& palette);

// A built-in palette by its name, else the palette file of that name.
Palette readPalette(const std::string& nameOrFile);

} // namespace fractal
