#pragma once

#include "engine/view.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fractal {

// Texts arrive as UTF-16, as the window's controls hold them; the command line's bytes are
// taken one to a character (fromLatin1), so a file name is kept byte for byte.

// Integer text as the platform reads it: leading spaces, then a sign and decimal digits within
// 32 bits, or hexadecimal digits after "$", "x" or "0x" whose value fits in 32 bits (read as
// a signed 32-bit number).
// Nothing may follow.
std::optional<int> strToInt(std::u16string_view text);
// Whether strToInt refuses the text only for its size: decimal or hexadecimal digits as it
// reads them, whose value lies past 32 bits.
bool integerPastRange(std::u16string_view text);

// Floating-point text in the user's format: spaces around, a sign, digits with an optional
// decimal separator, an optional exponent. A lone separator reads as 0. Throws
// Error("'<text>' is not a valid floating point value") or Error("Floating point overflow").
double strToFloat(std::u16string_view text, char16_t decimalSeparator);

// A number as the command line writes it (--jx, --jy, --view): blanks around it, then what
// strToFloat reads with a point, read with correct rounding to the nearest double. Nullopt when
// the text is not one such number ("nan" and "inf" are not); infinite beyond the range of a
// double, a zero below it.
std::optional<double> readDouble(std::string_view text);

// readDouble for a value that must be a number. Throws Error("'<text>' is not a valid floating
// point value"), the text's bytes as given, or Error("Floating point overflow").
double readFloatArgument(std::string_view text);

// The text without the blanks a command-line number may carry around it: ASCII white space and
// Latin-1's, a byte each.
std::string_view withoutBlanks(std::string_view text);

// The shortest text, with a point, that readDouble reads back as this very double.
std::string shortestText(double value);

// A view as fractal-render's --view takes it: its four bounds by shortestText, comma-separated.
std::string viewText(const View& view);

// The parts between each separator, as "1,2,,3" is "1", "2", "", "3"; an empty text is one
// empty part.
std::vector<std::string_view> split(std::string_view text, char separator);

// Each byte as the character of that code.
std::u16string fromLatin1(std::string_view bytes);

// UTF-16 as UTF-8, for messages; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);

// The separator the window reads numbers with: a point until start-up sets the user's; tests
// set their own.
char16_t decimalSeparator();
void setDecimalSeparator(char16_t separator);

} // namespace fractal
