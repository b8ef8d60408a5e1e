#include "platform/output_file.h"

#include "engine/error.h"
#include "platform/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fractal {

namespace {

constexpr int kMaxLinkHops = 40; // as the kernel allows in one path

[[noreturn]] void writeError() {
    throw Error(messages::kStreamWriteError);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links in the last component, as open() would, but keeps the path when it
// ends at nothing, so a dangling link's target can be created. Empty when there is no such path.
std::string followLinks(std::string path) {
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? path : std::string();
        if (!S_ISLNK(st.st_mode))
            return path;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size())
            return {};
        link.resize(static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : folderOf(path) + "/" + link;
    }
    return {}; // a loop
}

// A new file with a name of its own beside the target, made with the permissions a new file
// gets (0666 less the umask).
int createTemporary(const std::string& folder, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", arc4random());
        name = folder + "/.fractal-" + suffix + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The old file's permissions and group carried over to its replacement; false when they
// cannot be, and the file must be written in place instead.
bool takeOver(int fd, const struct stat& old) {
    if (fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    struct stat now;
    return fstat(fd, &now) == 0 && (now.st_gid == old.st_gid || fchown(fd, -1, old.st_gid) == 0);
}

} // namespace

OutputFile::OutputFile(std::string name) : name_(std::move(name)), target_(followLinks(name_)) {
    if (target_.empty())
        cannotCreate();
    struct stat old;
    const bool exists = stat(target_.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        cannotCreate();

    const bool replaceable =
        !exists || (S_ISREG(old.st_mode) && old.st_nlink == 1 && old.st_uid == geteuid());
    if (replaceable) {
        fd_ = createTemporary(folderOf(target_), temporary_);
        if (fd_ >= 0 && exists && !takeOver(fd_, old)) {
            close(fd_);
            unlink(temporary_.c_str());
            fd_ = -1;
        }
        if (fd_ < 0)
            temporary_.clear();
    }
    if (fd_ < 0) {
        // Devices and FIFOs take no truncation; a new file is made here only when no temporary
        // file could be.
        const int flags = !exists ? O_CREAT : S_ISREG(old.st_mode) ? O_TRUNC : O_NOCTTY;
        fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666);
        if (fd_ < 0)
            cannotCreate();
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        close(fd_);
    if (!temporary_.empty())
        unlink(temporary_.c_str());
}

void OutputFile::write(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            writeError();
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::commit() {
    if (temporary_.empty()) {
        const int fd = std::exchange(fd_, -1);
        if (close(fd) != 0)
            writeError();
        return;
    }
    // On disk before it takes the name, so a crash leaves the old picture or the new one.
    if (fsync(fd_) != 0 || close(std::exchange(fd_, -1)) != 0)
        writeError();
    if (rename(temporary_.c_str(), target_.c_str()) != 0)
        cannotCreate(); // the destructor removes the temporary file
    temporary_.clear();
}

void OutputFile::cannotCreate() const {
    throw Error(messages::cannotCreateFile(name_));
}

} // namespace fractal
