/*
 * Cuts a picture into pieces of work and predicts from their timings how far the pass has come.
 * The plan lists its pieces coarsest grid first; the estimate counts their pixels up front, then
 * moves them from left to done as pieces finish. It keeps a reference to the plan, which must
 * outlive it.
 */
#include "deep/pass_plan.h"

namespace fractal {

namespace {

constexpr int kCoarsestSide = 8;
constexpr int kBandColumns = 8;

} // namespace

PassPlan::PassPlan(PictureSize size, bool sampled) : size_(size) {
    for (int side = sampled ? kCoarsestSide : 1; side >= 1; side /= 2)
        sides_.push_back(side);
    for (std::size_t level = 0; level < sides_.size(); ++level)
        for (int i = 0; i < size.width; i += sides_[level])
            pieces_.push_back({static_cast<int>(level), sides_[level], i});
}

WorkEstimate::WorkEstimate(const PassPlan& plan, PictureSize size)
    : plan_(plan),
      bands_(static_cast<std::size_t>((size.width + kBandColumns - 1) / kBandColumns)) {
    for (const PassPlan::Piece& piece : plan.pieces()) {
        std::int64_t pixels = 0;
        plan.forEachPixel(piece, [&](int, int) { ++pixels; });
        pixels_.push_back(pixels);
        // The sides divide a band's 8 columns, so a piece never straddles two bands: column 12 of
        // side 4 falls in band 1.
        bands_[static_cast<std::size_t>(piece.column / kBandColumns)].left += pixels;
        left_ += pixels;
    }
}

void WorkEstimate::finished(std::size_t piece, double seconds) {
    const std::int64_t pixels = pixels_[piece];
    Band& band = bands_[static_cast<std::size_t>(plan_.pieces()[piece].column / kBandColumns)];
    band.seconds += seconds;
    band.done += pixels;
    band.left -= pixels;
    seconds_ += seconds;
    done_ += pixels;
    left_ -= pixels;
}

double WorkEstimate::shareDone() const {
    if (left_ == 0)
        return 1;
    if (done_ == 0 || seconds_ <= 0)
        return 0;
    const double average = seconds_ / static_cast<double>(done_);
    double toDo = 0;
    for (const Band& band : bands_) {
        const double perPixel =
            band.done > 0 ? band.seconds / static_cast<double>(band.done) : average;
        // A band with 100 pixels done in 2 seconds and 300 left adds 6 seconds; alone, it gives a
        // share of 2 / 8 = 0.25.
        toDo += perPixel * static_cast<double>(band.left);
    }
    return std::clamp(seconds_ / (seconds_ + toDo), 0.0, 1.0);
}

} // namespace fractal
