#pragma once

#include "engine/view.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fractal {

// The order a deep pass settles its pixels in, as pieces a worker takes one at a time. Plain, a
// piece is a column. Sampled, the picture is settled on ever finer grids of squares: one pixel
// in each 8 × 8 square first, then one in each 4 × 4 and 2 × 2 square that holds none yet, then
// the rest, so that a window can draw each as its square at once; a piece is a column of
// squares. Every pixel belongs to exactly one piece, whichever the order.
class PassPlan {
  public:
    struct Piece {
        int level;  // 0 first
        int side;   // of its squares: 8, 4, 2, then 1
        int column; // the first of its side columns
    };

    PassPlan(PictureSize size, bool sampled);

    const std::vector<Piece>& pieces() const { return pieces_; }

    // Calls pixel(i, j) for each pixel the piece settles, top to bottom.
    template <typename PixelFunction>
    void forEachPixel(const Piece& piece, PixelFunction pixel) const {
        const int side = piece.side;
        if (side == 1) {
            for (int j = 0; j < size_.height; ++j)
                if (owns(piece.level, piece.column, j))
                    pixel(piece.column, j);
            return;
        }
        for (int square = 0; square * side < size_.height; ++square) {
            const Point at = sampleOf(side, piece.column / side, square);
            if (owns(piece.level, at.i, at.j))
                pixel(at.i, at.j);
        }
    }

  private:
    struct Point {
        int i;
        int j;
    };

    // The one pixel of a square that its grid samples: somewhere in it by a fixed mix of where
    // the square is, so that the samples keep off any one line of the picture, which may cost
    // far more than the rest (the real axis, where the ball tier proves its pixels).
    Point sampleOf(int side, int squareX, int squareY) const {
        const int width = std::min(side, size_.width - squareX * side);
        const int height = std::min(side, size_.height - squareY * side);
        std::uint32_t mix = static_cast<std::uint32_t>(squareX) * 0x9E3779B1u ^
                            static_cast<std::uint32_t>(squareY) * 0x85EBCA77u ^
                            static_cast<std::uint32_t>(side) * 0xC2B2AE3Du;
        mix ^= mix >> 15;
        mix *= 0x2C1B3C6Du;
        mix ^= mix >> 13;
        return {squareX * side + static_cast<int>(mix % static_cast<std::uint32_t>(width)),
                squareY * side +
                    static_cast<int>((mix >> 16) % static_cast<std::uint32_t>(height))};
    }

    // Whether the pixel is its level's: its square's sample, in a square no coarser sample is in.
    bool owns(int level, int i, int j) const {
        const int side = sides_[static_cast<std::size_t>(level)];
        if (side > 1) {
            const Point at = sampleOf(side, i / side, j / side);
            if (at.i != i || at.j != j)
                return false;
        }
        for (int coarser = 0; coarser < level; ++coarser) {
            const int s = sides_[static_cast<std::size_t>(coarser)];
            const Point at = sampleOf(s, i / s, j / s);
            if (at.i / side == i / side && at.j / side == j / side && owns(coarser, at.i, at.j))
                return false;
        }
        return true;
    }

    PictureSize size_;
    std::vector<int> sides_;
    std::vector<Piece> pieces_;
};

// The share of a sampled pass's work done, as the time its finished pieces took predicts the
// rest: the pixels still to do in each 8 columns are taken to cost what the finished ones there
// did on average, or the picture's average where none has finished yet. The samples are spread
// over their squares, so the coarse grid's cost per pixel predicts the whole pass from the first
// moments, and the real pass corrects it as it goes.
class WorkEstimate {
  public:
    explicit WorkEstimate(const PassPlan& plan, PictureSize size);

    void finished(std::size_t piece, double seconds);
    // 0 to 1; 1 once every piece has finished.
    double shareDone() const;

  private:
    struct Band {
        double seconds = 0;
        std::int64_t done = 0;
        std::int64_t left = 0;
    };
    const PassPlan& plan_;
    std::vector<std::int64_t> pixels_; // each piece's
    std::vector<Band> bands_;          // 8 columns each
    double seconds_ = 0;
    std::int64_t done_ = 0;
    std::int64_t left_ = 0;
};

} // namespace fractal
