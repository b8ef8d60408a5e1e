/*
 * Assembles fractal-render command lines as text from a picture's inputs, view and size. The two
 * command builders follow the same order of options and differ in how numbers become text: doubles
 * go through shortestText, deep values through their own text(). Both insert the colour string
 * untouched, so it must be empty or begin with a space, as colourOptions makes it.
 */
#include "ui/render_command.h"

#include "platform/number_text.h"

#include <algorithm>
#include <string_view>

namespace fractal {

namespace {

// Carries its own leading space, so callers can append the result whether or not it is empty.
std::string sizeOption(PictureSize size) {
    if (size.width == kWidth && size.height == kHeight)
        return {};
    return " --size " + std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A word the shell reads back as it is: quoted unless every character is one it leaves alone.
std::string shellWord(const std::string& word) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_-+=.,/:@%").find(c) != std::string_view::npos;
    };
    // all_of holds for an empty word, which unquoted would vanish from the command; the first test
    // sends it on to become ''.
    if (!word.empty() && std::all_of(word.begin(), word.end(), plain))
        return word;
    // Inside single quotes only a single quote is special, so each one closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string colourOptions(const ColourChoice& choice) {
    if (choice.isDefault())
        return {};
    std::string options;
    if (choice.smooth)
        options += " --colour smooth";
    if (!choice.paletteName.empty())
        options += " --palette " + shellWord(choice.paletteName);
    if (choice.density != choice.palette.density)
        options += " --density " + shortestText(choice.density);
    if (choice.offset != choice.palette.offset)
        options += " --offset " + shortestText(choice.offset);
    return options;
}

// A type other than kMandelbrot is written as julia.
std::string renderCommand(const RenderInputs& in, const View& view, PictureSize size,
                          const std::string& colour) {
    return "fractal-render --type " + std::string(in.type == kMandelbrot ? "mandelbrot" : "julia") +
           " --maxiter " + std::to_string(in.maxIter) + " --jx " + shortestText(in.jx) + " --jy " +
           shortestText(in.jy) + sizeOption(size) + " --view " + viewText(view) + colour +
           " -o fractal.bmp";
}

std::string deepRenderCommand(const DeepInputs& in, const DeepView& view, PictureSize size,
                              const std::string& colour) {
    return "fractal-render --deep --type " +
           std::string(in.type == kMandelbrot ? "mandelbrot" : "julia") + " --maxiter " +
           std::to_string(in.maxIter) + " --jx " + in.jx.text() + " --jy " + in.jy.text() +
           sizeOption(size) + " --view " + viewText(view) + colour + " -o fractal.bmp";
}

} // namespace fractal
