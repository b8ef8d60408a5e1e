#pragma once

#include "engine/render.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace fractal {

// A one-line progress bar with the time left, on a terminal, from the first update on; silent
// when the stream is not one.
class TerminalProgress {
  public:
    // Given forwardTo, the bar stays silent and hands each percent on: a film's frame shows on
    // the film's line.
    explicit TerminalProgress(std::FILE* stream, ProgressSink forwardTo = {});
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void update(int percent);

  private:
    std::FILE* stream_;
    ProgressSink forwardTo_;
    bool enabled_;
    int shown_ = -1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_ = start_;
};

// One line for a whole film on a terminal: frames done of those to render, the time left at the
// pace so far, and the frame being rendered with its own percent; silent when the stream is not
// a terminal. Deeper frames cost more, so the time left is a lower bound.
class FilmProgress {
  public:
    FilmProgress(std::FILE* stream, int frameCount);
    ~FilmProgress();
    FilmProgress(const FilmProgress&) = delete;
    FilmProgress& operator=(const FilmProgress&) = delete;

    void startFrame(int frame);
    void update(int percent); // of the current frame
    void frameDone();
    // A frame already on disk: it leaves the count, so that the time left is the rest's.
    void frameKept();
    // A line of its own; the bar goes on below it.
    void note(const std::string& text);

  private:
    std::FILE* stream_;
    bool enabled_;
    int frameCount_;
    int done_ = 0;
    int frame_ = 0;
    bool inFrame_ = false;
    int percent_ = -1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace fractal
