#pragma once

#include "engine/render.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace fractal {

// One picture computed away from the window's thread. The window keeps its picture and its
// input; this thread fills a copy of that picture through the pass's sinks, so a stopped render
// leaves nothing behind and a failed one leaves what it drew, as a pass in place would.
class RenderThread {
  public:
    // A pixel settled ahead of its turn, drawn over the side × side square that holds it (at
    // multiples of side) where no finer one has been drawn.
    using BlockSink = std::function<void(int i, int j, int side, TColor color)>;
    // The stop is the thread's own, for a pass to see while it waits.
    using Pass = std::function<void(const ProgressSink&, const PixelSink&, const BlockSink&,
                                    std::stop_token)>;
    using ProgressChanged = std::function<void(int position)>;
    using PictureChanged = std::function<void(const QImage& picture)>;

    // Starts the pass at once. Each new progress position, then the end, reach the thread that
    // made this object through its event loop, in that order. Given pictureChanged, a copy of
    // the picture as drawn so far reaches it too, at most every 50 ms while it changes.
    RenderThread(const QImage& start, Pass pass, ProgressChanged progressChanged,
                 std::function<void()> finished, PictureChanged pictureChanged = nullptr);
    ~RenderThread(); // stops the pass and waits for it

    // Asks the pass to end before its next pixel.
    void stop() { thread_.request_stop(); }
    // Nothing more reaches the callbacks: a stopped pass may wind down after its window has
    // moved on, as the pass can take a while to reach its next pixel.
    void abandon() {
        progressChanged_ = nullptr;
        finished_ = nullptr;
        pictureChanged_ = nullptr;
    }

    // After the end: whether it was stopped, the error that ended it, and what it drew.
    bool stopped() const { return stopped_; }
    std::exception_ptr error() const { return error_; }
    const QImage& picture() const { return picture_; }

  private:
    void run(std::stop_token stop, const Pass& pass);
    void drawBlock(int i, int j, int side, TColor color);
    void sendPicture();

    QObject receiver_; // on the thread that made this object
    QImage picture_;
    ProgressChanged progressChanged_;
    std::function<void()> finished_;
    PictureChanged pictureChanged_;
    const bool showsPicture_;
    // The render thread's: each pixel's finest square so far, 0 once settled, and whether the
    // picture changed since it was last sent.
    std::vector<std::uint8_t> drawnSide_;
    bool changed_ = false;
    std::chrono::steady_clock::time_point pictureSent_{};
    std::atomic<bool> stopped_{false};
    std::exception_ptr error_;
    std::jthread thread_; // last: it starts once the rest is ready
};

} // namespace fractal
