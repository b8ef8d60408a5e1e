#pragma once

#include "engine/escape.h"
#include "engine/view.h"

#include <cstdint>
#include <stop_token>

namespace fractal {

// A pixel whose arithmetic overflowed; real counts never exceed 2^31.
inline constexpr std::uint32_t kOverflowCount = 0xffffffffu;

// A run of whole columns of the picture and the escape counts they get, column by column.
// A coordinate that overflowed when computed is NaN; its pixels count kOverflowCount.
struct ColumnBlock {
    const double* xs; // the real part of each column
    int columns;
    const double* ys; // the imaginary part of each row
    int height;
    std::uint32_t* counts; // columns * height of them

    int pixels() const { return columns * height; }
    double x(int pixel) const { return xs[pixel / height]; }
    double y(int pixel) const { return ys[pixel % height]; }
};

// Hands out a block's pixels in pass order. Those that take no step (an overflowed coordinate,
// a negative MaxIter) get their count on the way; the others come with their starting orbit.
class PixelQueue {
  public:
    PixelQueue(const RenderInputs& in, const ColumnBlock& block) : in_(in), block_(block) {}

    // The next pixel that needs steps; false when the block is used up.
    bool next(int& pixel, Orbit& start);

  private:
    const RenderInputs& in_;
    const ColumnBlock& block_;
    int next_ = 0;
};

// The escape counts of a block: exactly the counts of escapeCount, computed faster. Several pixels
// are stepped in turn, so the x87 unit works on one while another waits for its result; and an
// orbit that returns bit for bit to a state it has been in is periodic, so it is counted as staying
// without stepping further. Returns false when stopped early.
bool columnCounts(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                  std::stop_token stop);

} // namespace fractal
