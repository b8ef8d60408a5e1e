#pragma once

#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "engine/escape.h"
#include "engine/view.h"
#include "ui/colour_choice.h"

#include <string>

namespace fractal {

// The fractal-render command that writes the picture on screen: every number the shortest that
// reads back as the same double, so the file is byte for byte the one Save Pic writes. The size
// is named only when it is not the window's, as in full screen.
// The colour options, from colourOptions, go before the output file.
std::string renderCommand(const RenderInputs& in, const View& view, PictureSize size,
                          const std::string& colour = {});

// The same picture from the deep arithmetic: every number the exact decimal the window used.
std::string deepRenderCommand(const DeepInputs& in, const DeepView& view, PictureSize size,
                              const std::string& colour = {});

// The options that colour a picture as chosen, each after a space; none for the window's own
// colours. A density or offset is named only where it is not the palette's own, and a palette
// file's path is quoted for the shell where it needs to be.
std::string colourOptions(const ColourChoice& choice);

} // namespace fractal
