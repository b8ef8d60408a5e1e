#pragma once

#include <string>
#include <string_view>

namespace fractal {

// The text an error is shown with: a "." is added when the last byte sorts above ".", so
// messages already ending in punctuation are left alone; an empty message stays empty.
std::string errorBoxText(std::string_view message);

} // namespace fractal
