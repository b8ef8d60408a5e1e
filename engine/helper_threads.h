#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fractal {

// Threads that wait for the jobs the calling thread hands them, one job at a time: a job's parts
// are taken in turn by the helpers and by the calling thread, once it waits for the job. Started
// once for the several short jobs of a pass's preparation, so that no job waits for threads to
// start, which on a busy machine takes milliseconds.
class HelperThreads {
  public:
    using Part = std::function<void(std::size_t part)>;

    // Starts `helpers` threads, or as many as the system gives; with none, the calling thread
    // takes every part.
    explicit HelperThreads(int helpers);
    ~HelperThreads(); // abandons the job, then stops and joins them
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    int helpers() const { return static_cast<int>(helpers_.size()); }

    // Hands part(0), ..., part(parts - 1) to the helpers and returns at once, so that this
    // thread may do other work meanwhile; wait() finishes the job.
    void start(std::size_t parts, Part part);

    // Takes the job's parts still left, then waits for the helpers' to end. Meanwhile is called
    // on this thread after each of its parts and every period while it waits; it may throw,
    // which abandons the parts not yet taken. Rethrows the first exception a part threw.
    void wait(const std::function<void()>& meanwhile = {},
              std::chrono::milliseconds period = std::chrono::milliseconds(20));

    // start, then wait.
    void run(std::size_t parts, Part part, const std::function<void()>& meanwhile = {});

    // The parts not yet taken end undone; returns once those being done have ended, since they
    // may read what the caller frees after it.
    void abandon() noexcept;

  private:
    void help() noexcept;
    bool takePart(std::size_t job) noexcept; // false once the job has no part left to take

    std::mutex mutex_;
    std::condition_variable changed_;
    // All under mutex_: the job's number (how many were started), its parts, the next to take,
    // the parts ended, its first failure; whether the helpers are to stop.
    std::size_t job_ = 0;
    std::size_t parts_ = 0;
    Part part_;
    std::size_t next_ = 0;
    std::size_t ended_ = 0;
    bool abandoned_ = false;
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

} // namespace fractal
