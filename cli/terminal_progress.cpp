#include "cli/terminal_progress.h"

#include <unistd.h>

namespace fractal {

TerminalProgress::TerminalProgress(std::FILE* stream)
    : stream_(stream), enabled_(isatty(fileno(stream)) != 0) {}

TerminalProgress::~TerminalProgress() {
    if (enabled_ && shown_ >= 0)
        std::fputs("\n", stream_);
}

void TerminalProgress::update(int percent) {
    if (!enabled_ || percent == shown_)
        return;
    shown_ = percent;
    constexpr int kBarWidth = 40;
    char bar[kBarWidth + 1];
    for (int k = 0; k < kBarWidth; ++k)
        bar[k] = k < percent * kBarWidth / 100 ? '#' : '.';
    bar[kBarWidth] = '\0';
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    if (percent > 0 && percent < 100) {
        const auto left = static_cast<long>(elapsed.count() * (100 - percent) / percent);
        std::fprintf(stream_, "\r[%s] %3d%%  %ld:%02ld left ", bar, percent, left / 60, left % 60);
    } else {
        std::fprintf(stream_, "\r[%s] %3d%%              ", bar, percent);
    }
    std::fflush(stream_);
}

} // namespace fractal
