/*
 * Draws progress on a single terminal line: each redraw starts with a carriage return and covers
 * the text before it. In both classes a negative last percent means no bar is waiting on the line,
 * which decides whether a closing newline is owed. A film's line is driven by startFrame, then
 * updates, then frameDone, and it weighs the current frame's percent against the frames already
 * done.
 */
#include "cli/terminal_progress.h"

#include <unistd.h>

#include <string>
#include <utility>

namespace fractal {

namespace {

constexpr int kBarWidth = 40;

// The bar filled to this many hundredths.
void fillBar(char (&bar)[kBarWidth + 1], long hundredths) {
    // The division rounds down: 37 hundredths give 37 * 40 / 100 = 14 marks, and the bar is full
    // only from 100 on.
    for (int k = 0; k < kBarWidth; ++k)
        bar[k] = k < hundredths * kBarWidth / 100 ? '#' : '.';
    bar[kBarWidth] = '\0';
}

} // namespace

// The test of forwardTo_ reads the member, already filled because it is declared before enabled_;
// the parameter has been moved from by then.
TerminalProgress::TerminalProgress(std::FILE* stream, ProgressSink forwardTo)
    : stream_(stream), forwardTo_(std::move(forwardTo)),
      enabled_(!forwardTo_ && isatty(fileno(stream)) != 0) {}

TerminalProgress::~TerminalProgress() {
    if (enabled_ && shown_ >= 0)
        std::fputs("\n", stream_);
}

void TerminalProgress::update(int percent) {
    if (forwardTo_)
        forwardTo_(percent);
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // At 0% a pass may spend minutes on its reference orbit: the time so far, each second, shows
    // that it goes on.
    if (percent == shown_ && (percent != 0 || now - drawn_ < std::chrono::seconds(1)))
        return;
    shown_ = percent;
    drawn_ = now;
    char bar[kBarWidth + 1];
    fillBar(bar, percent);
    const std::chrono::duration<double> elapsed = now - start_;
    if (percent == 0 && elapsed.count() >= 1) {
        const auto so = static_cast<long>(elapsed.count());
        std::fprintf(stream_, "\r[%s] %3d%%  %ld:%02ld so far", bar, percent, so / 60, so % 60);
    } else if (percent > 0 && percent < 100) {
        // Assumes the pace so far holds: 30 seconds at 25% leave 30 * 75 / 25 = 90, shown as 1:30.
        const auto left = static_cast<long>(elapsed.count() * (100 - percent) / percent);
        std::fprintf(stream_, "\r[%s] %3d%%  %ld:%02ld left ", bar, percent, left / 60, left % 60);
    } else {
        // The blanks wipe out the time an earlier redraw left there.
        std::fprintf(stream_, "\r[%s] %3d%%              ", bar, percent);
    }
    std::fflush(stream_);
}

FilmProgress::FilmProgress(std::FILE* stream, int frameCount)
    : stream_(stream), enabled_(isatty(fileno(stream)) != 0), frameCount_(frameCount) {}

FilmProgress::~FilmProgress() {
    if (enabled_ && percent_ >= 0)
        std::fputs("\n", stream_);
}

void FilmProgress::startFrame(int frame) {
    frame_ = frame;
    inFrame_ = true;
    // Forgetting the last percent makes update draw even if it was already 0.
    percent_ = -1;
    update(0);
}

void FilmProgress::frameDone() {
    ++done_;
    // The frame now counts in done_, so its own percent must drop out of the sum or it would be
    // counted twice.
    inFrame_ = false;
    percent_ = -1;
    update(100);
}

void FilmProgress::frameKept() {
    --frameCount_;
}

void FilmProgress::note(const std::string& text) {
    if (enabled_ && percent_ >= 0)
        std::fputs("\n", stream_);
    // The bar's line has ended, so the next update must draw afresh, even at the same percent.
    percent_ = -1;
    std::fprintf(stream_, "%s\n", text.c_str());
}

void FilmProgress::update(int percent) {
    if (!enabled_ || percent == percent_)
        return;
    percent_ = percent;
    const long current = inFrame_ ? percent : 0;
    // With 1 of 4 frames done and the next at 50%, this is (100 + 50) / 4 = 37. Kept frames can
    // bring the count to zero, which must not become a divisor.
    const long hundredths = frameCount_ > 0 ? (done_ * 100L + current) / frameCount_ : 100;
    char bar[kBarWidth + 1];
    fillBar(bar, hundredths);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    std::fprintf(stream_, "\r[%s] %d/%d frames, frame %d at %3d%%", bar, done_, frameCount_, frame_,
                 percent);
    if (hundredths > 0 && hundredths < 100) {
        const auto left = static_cast<long>(elapsed.count() * (100 - hundredths) / hundredths);
        std::fprintf(stream_, "  %ld:%02ld:%02ld left ", left / 3600, left / 60 % 60, left % 60);
    } else {
        std::fputs("                ", stream_);
    }
    std::fflush(stream_);
}

} // namespace fractal
