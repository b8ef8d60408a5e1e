/*
 * Runs a drawing pass on a worker thread and reports back by posting to a receiver owned by the
 * creating thread. Stop requests surface as an exception thrown from the progress sink, and the
 * end is posted however the pass finishes.
 */
#include "ui/render_thread.h"

#include "controls/picture.h"

namespace fractal {

namespace {

// Thrown from a sink to leave the pass; the pass stops and joins its own workers as it unwinds.
struct Stopped {};

} // namespace

// The deep copy keeps the worker's pixel writes out of memory the caller's image still shares.
RenderThread::RenderThread(const QImage& start, Pass pass, ProgressChanged progressChanged,
                           std::function<void()> finished)
    : picture_(start.copy()), progressChanged_(std::move(progressChanged)),
      finished_(std::move(finished)),
      thread_([this, pass = std::move(pass)](std::stop_token stop) { run(stop, pass); }) {}

RenderThread::~RenderThread() {
    thread_.request_stop();
    thread_.join();
}

void RenderThread::run(std::stop_token stop, const Pass& pass) {
    // Starts below zero so position 0 is posted; 0, 0, 1 posts just 0 and 1.
    int shown = -1;
    const ProgressSink progress = [&](int position) {
        if (stop.stop_requested())
            throw Stopped{};
        if (position == shown)
            return;
        shown = position;
        QMetaObject::invokeMethod(
            &receiver_,
            [this, position] {
                // Tested on delivery, in the receiver's thread, so abandon() called there also
                // silences calls already queued.
                if (progressChanged_)
                    progressChanged_(position);
            },
            Qt::QueuedConnection);
    };
    const PixelSink pixel = [this](int i, int j, TColor color) {
        setPixelColor(picture_, i, j, color);
    };
    try {
        pass(progress, pixel);
    } catch (const Stopped&) {
        stopped_ = true;
    } catch (...) {
        // An exception escaping the thread's function would terminate the program.
        error_ = std::current_exception();
    }
    // Posted after the outcome is stored, so the handler reads final values.
    QMetaObject::invokeMethod(
        &receiver_,
        [this] {
            if (finished_)
                finished_();
        },
        Qt::QueuedConnection);
}

} // namespace fractal
