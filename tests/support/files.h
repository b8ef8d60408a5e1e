#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <QFileInfo>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Waits, as long as it takes, until the file exists or the process ends: blocked on the folder's
// changes and the process's end, not on a clock. Whether the file is there.
inline bool waitForFileOrEnd(const QString& path, pid_t process) {
    const int changes = inotify_init1(IN_CLOEXEC);
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (changes >= 0)
        inotify_add_watch(changes, folder.constData(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    while (!QFile::exists(path) && changes >= 0 && ended >= 0) {
        pollfd waits[] = {{changes, POLLIN, 0}, {ended, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0)
            break;
        if (waits[1].revents != 0)
            break;
        char events[4096];
        [[maybe_unused]] const ssize_t read = ::read(changes, events, sizeof events);
    }
    if (changes >= 0)
        close(changes);
    if (ended >= 0)
        close(ended);
    return QFile::exists(path);
}

// A full disk without touching a real device: files stop growing at the limit, and the
// signal that would end the process is ignored, so writes just fall short.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace testsupport
