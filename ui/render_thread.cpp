/*
 * Runs a pass on its own thread and hands its results to the thread that made the object. The pass
 * draws into picture_ through the sinks; its progress calls also notice a stop and send previews.
 * Callbacks are queued through receiver_, so they run in its thread's event loop. No lock guards
 * picture_ or error_, so read them only after the end.
 */
#include "ui/render_thread.h"

#include "controls/picture.h"

#include <algorithm>
#include <chrono>

namespace fractal {

namespace {

// Thrown from a sink to leave the pass; the pass stops and joins its own workers as it unwinds.
struct Stopped {};

// At most 20 pictures a second reach the window.
constexpr std::chrono::milliseconds kPictureEvery{50};

// Greater than any side below 255, so the first square over a pixel is drawn.
constexpr std::uint8_t kNothingDrawn = 0xFF;

} // namespace

// showsPicture_ is fixed before the thread starts, because abandon() may clear pictureChanged_
// while the pass runs.
RenderThread::RenderThread(const QImage& start, Pass pass, ProgressChanged progressChanged,
                           std::function<void()> finished, PictureChanged pictureChanged)
    : picture_(start.copy()), progressChanged_(std::move(progressChanged)),
      finished_(std::move(finished)), pictureChanged_(std::move(pictureChanged)),
      showsPicture_(static_cast<bool>(pictureChanged_)),
      drawnSide_(showsPicture_ ? static_cast<std::size_t>(picture_.width()) * picture_.height() : 0,
                 kNothingDrawn),
      thread_([this, pass = std::move(pass)](std::stop_token stop) { run(stop, pass); }) {}

// Joining first keeps the members alive for as long as run uses them.
RenderThread::~RenderThread() {
    thread_.request_stop();
    thread_.join();
}

// With side 8, pixel (13, 5) fills x 8 to 15 and y 0 to 7, cut off at the picture's edges.
void RenderThread::drawBlock(int i, int j, int side, TColor color) {
    const int x0 = i - i % side, y0 = j - j % side;
    const int x1 = std::min(x0 + side, picture_.width()),
              y1 = std::min(y0 + side, picture_.height());
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            std::uint8_t& drawn = drawnSide_[static_cast<std::size_t>(x) * picture_.height() + y];
            if (drawn > side) {
                drawn = static_cast<std::uint8_t>(side);
                setPixelColor(picture_, x, y, color);
            }
        }
}

void RenderThread::sendPicture() {
    const auto now = std::chrono::steady_clock::now();
    // A change that comes too early stays marked in changed_ and goes with a later progress call.
    if (!changed_ || now - pictureSent_ < kPictureEvery)
        return;
    changed_ = false;
    pictureSent_ = now;
    QMetaObject::invokeMethod(
        &receiver_,
        [this, picture = picture_.copy()] {
            if (pictureChanged_)
                pictureChanged_(picture);
        },
        Qt::QueuedConnection);
}

void RenderThread::run(std::stop_token stop, const Pass& pass) {
    int shown = -1;
    const ProgressSink progress = [&](int position) {
        if (stop.stop_requested())
            throw Stopped{};
        if (showsPicture_)
            sendPicture();
        if (position == shown)
            return;
        shown = position;
        QMetaObject::invokeMethod(
            &receiver_,
            [this, position] {
                if (progressChanged_)
                    progressChanged_(position);
            },
            Qt::QueuedConnection);
    };
    const PixelSink pixel = [&](int i, int j, TColor color) {
        setPixelColor(picture_, i, j, color);
        if (showsPicture_) {
            // Zero is below every block's side, so no later square covers this pixel.
            drawnSide_[static_cast<std::size_t>(i) * picture_.height() + j] = 0;
            changed_ = true;
        }
    };
    const BlockSink block = [&](int i, int j, int side, TColor color) {
        if (!showsPicture_)
            return;
        drawBlock(i, j, side, color);
        changed_ = true;
    };
    try {
        pass(progress, pixel, block, stop);
    } catch (const PassStopped&) {
        stopped_ = true;
    } catch (const Stopped&) {
        stopped_ = true;
    } catch (...) {
        // An exception leaving the thread's function would end the program, so it is kept for the
        // owner.
        error_ = std::current_exception();
    }
    // Queued last, after stopped_ and error_ are set, and also when the pass was stopped or
    // failed.
    QMetaObject::invokeMethod(
        &receiver_,
        [this] {
            if (finished_)
                finished_();
        },
        Qt::QueuedConnection);
}

} // namespace fractal
