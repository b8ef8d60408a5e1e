#pragma once

#include "engine/view.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

namespace fractal {

// Integer text as the platform reads it: leading spaces, then a sign and decimal digits within
// 32 bits, or hexadecimal digits after "$", "x" or "0x" whose value fits in 32 bits (read as
// a signed 32-bit number).
// Nothing may follow.
std::optional<int> strToInt(QStringView text);

// Floating-point text in the user's format: spaces around, a sign, digits with an optional
// decimal separator, an optional exponent. A lone separator reads as 0. Throws
// Error("'<text>' is not a valid floating point value") or Error("Floating point overflow").
double strToFloat(const QString& text, QChar decimalSeparator);

// A number as the command line writes it, with a point, read with correct rounding to the
// nearest double: nullopt when the text is not one number; infinite beyond the range of a
// double, a zero below it.
std::optional<double> readDouble(std::string_view text);

// The shortest text, with a point, that readDouble reads back as this very double.
std::string shortestText(double value);

// A view as fractal-render's --view takes it: its four bounds by shortestText, comma-separated.
std::string viewText(const View& view);

// The separator of the user's locale, read once at start-up; tests set their own.
QChar decimalSeparator();
void setDecimalSeparator(QChar separator);

} // namespace fractal
