#pragma once

#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "engine/escape.h"
#include "engine/view.h"

#include <string>

namespace fractal {

// The fractal-render command that writes the picture on screen: every number the shortest that
// reads back as the same double, so the file is byte for byte the one Save Pic writes. The size
// is named only when it is not the window's, as in full screen.
std::string renderCommand(const RenderInputs& in, const View& view, PictureSize size);

// The same picture from the deep arithmetic: every number the exact decimal the window used.
std::string deepRenderCommand(const DeepInputs& in, const DeepView& view, PictureSize size);

} // namespace fractal
