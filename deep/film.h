#pragma once

#include "deep/deep_view.h"
#include "engine/view.h"

#include <cstdint>

namespace fractal {

// A zoom of frameCount frames from the start view down to the target view, which lies inside it
// and is smaller on both axes. Each axis shrinks geometrically about the one point of the plane
// that sits at the same place on the screen in the start view and in the target: that point
// stays still while the zoom closes in on it, and the target, drawn around it, is reached
// exactly.
struct Film {
    DeepView start;
    DeepView target;
    int frameCount = 2;
    int maxIterFrom = 30;
    std::int64_t maxIterTo = 30;
};

// The target lies inside the start view and is smaller on both axes, as a zoom into it needs.
bool reaches(const DeepView& start, const DeepView& target);

// Frame k's exact view, from k alone: frame 0 is the start and the last frame the target, as
// given. Between them each axis's size is start * (target / start)^(k / (frameCount - 1)),
// computed in MPFR at kFilmPrecision bits and rounded to kFilmDigits significant decimal digits;
// the low edge is rounded to a multiple of 10^(e - kFilmDigits), where 10^e is the size's
// leading digit, and the high edge is the low one plus the size, exactly. Each axis then stays
// between the target's and the start's: a size the rounding took past either is theirs, and a
// low edge that would leave the start or uncover the target moves to the nearest edge that does
// neither, so every frame holds the target and lies inside the start. MPFR rounds correctly,
// so every machine finds the same decimals. Throws Error(kFrameTooDeep) for a frame whose edges
// would need digits finer than a Decimal holds.
DeepView frameView(const Film& film, int k);

// MaxIter from maxIterFrom at the start to maxIterTo at the target, linear in k and so in the
// logarithm of the magnification, rounded half up.
int frameMaxIter(const Film& film, int k);

// Whether a picture of the view needs deep mode: the default mode stores the view in doubles,
// which must keep kDoubleSpareBits below the pixel spacing, measured from the orbit's size
// as pixelPrecision does.
bool needsDeep(const DeepView& view, PictureSize size);

inline constexpr long kFilmPrecision = 256;
inline constexpr int kFilmDigits = 24;
inline constexpr int kDoubleSpareBits = 8;

} // namespace fractal
