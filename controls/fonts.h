#pragma once

#include <QFont>

namespace fractal {

// A font of the classic desktop family named, with its character height in pixels. Where the
// family is missing a similar sans serif stands in, not whatever the font matcher guesses.
QFont classicFont(const QString& family, int pixelHeight);

} // namespace fractal
