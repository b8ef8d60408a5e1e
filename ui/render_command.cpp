#include "ui/render_command.h"

#include "platform/number_text.h"

namespace fractal {

namespace {

std::string sizeOption(PictureSize size) {
    if (size.width == kWidth && size.height == kHeight)
        return {};
    return " --size " + std::to_string(size.width) + "x" + std::to_string(size.height);
}

} // namespace

std::string renderCommand(const RenderInputs& in, const View& view, PictureSize size) {
    return "fractal-render --type " + std::string(in.type == kMandelbrot ? "mandelbrot" : "julia") +
           " --maxiter " + std::to_string(in.maxIter) + " --jx " + shortestText(in.jx) + " --jy " +
           shortestText(in.jy) + sizeOption(size) + " --view " + viewText(view) + " -o fractal.bmp";
}

std::string deepRenderCommand(const DeepInputs& in, const DeepView& view, PictureSize size) {
    return "fractal-render --deep --type " +
           std::string(in.type == kMandelbrot ? "mandelbrot" : "julia") + " --maxiter " +
           std::to_string(in.maxIter) + " --jx " + in.jx.text() + " --jy " + in.jy.text() +
           sizeOption(size) + " --view " + viewText(view) + " -o fractal.bmp";
}

} // namespace fractal
