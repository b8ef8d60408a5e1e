/*
 * Turns an error message into the text that an error box shows.
 */
#include "platform/error_text.h"

namespace fractal {

std::string errorBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

} // namespace fractal
