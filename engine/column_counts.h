#pragma once

#include "escape.h"
#include "view.h"

#include <cstdint>
#include <stop_token>

namespace fractal {

// A pixel whose arithmetic overflowed; real counts never exceed 2^31.
inline constexpr std::uint32_t kOverflowCount = 0xffffffffu;

// The escape counts of the column at real part x, one for each imaginary part ys[j], into
// counts[j]: exactly the counts of escapeCount, computed faster. A coordinate that overflowed
// when computed is NaN, and its pixels count kOverflowCount. Several pixels are stepped in turn, so
// the x87 unit works on one while another waits for its result; and an orbit that returns bit for
// bit to a state it has been in is periodic, so it is counted as staying without stepping further.
// Returns false when stopped early.
bool columnCounts(const RenderInputs& in, double x, const double* ys, int height,
                  std::uint32_t* counts, bool detectCycles, std::stop_token stop);

} // namespace fractal
