#pragma once

#include <chrono>
#include <cstdio>

namespace fractal {

// A one-line progress bar with the time left, on a terminal; silent when the stream is not one.
class TerminalProgress {
  public:
    explicit TerminalProgress(std::FILE* stream);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void update(int percent);

  private:
    std::FILE* stream_;
    bool enabled_;
    int shown_ = -1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace fractal
