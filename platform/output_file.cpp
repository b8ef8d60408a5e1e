#include "platform/output_file.h"

#include "engine/error.h"
#include "platform/messages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <pthread.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fractal {

namespace {

constexpr int kMaxLinkHops = 40; // as the kernel allows in one path

[[noreturn]] void writeError() {
    throw Error(messages::kStreamWriteError);
}

// A descriptor closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// "a/b" is "a" and "b", "b" is "." and "b", "/b" is "/" and "b"; "a/" has no last name.
std::pair<std::string, std::string> splitPath(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {".", std::string(path)};
    return {std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash)),
            std::string(path.substr(slash + 1))};
}

int openFolder(int base, const std::string& path) {
    return openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A descriptor's number as /proc names it: decimal, without leading zeros.
std::optional<int> descriptorNumber(std::string_view leaf) {
    if (leaf.empty() || leaf.size() > 9 || (leaf.size() > 1 && leaf[0] == '0') ||
        !std::all_of(leaf.begin(), leaf.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(std::string(leaf));
}

// Whether the folder is /proc's list of this process's open descriptors, however the name
// reached it: /dev/fd, /proc/self/fd, /proc/<pid>/fd, or a thread's /proc/thread-self/fd.
bool isOwnDescriptorFolder(int folder) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char target[64];
    const ssize_t length = readlink(link, target, sizeof target);
    if (length <= 0 || length == sizeof target)
        return false;
    const std::string_view path(target, static_cast<std::size_t>(length));
    const std::string own = "/proc/" + std::to_string(getpid()) + "/";
    if (path == own + "fd")
        return true;
    const std::string task = own + "task/";
    if (!path.starts_with(task) || !path.ends_with("/fd") || path.size() <= task.size() + 3)
        return false;
    const std::string_view thread = path.substr(task.size(), path.size() - task.size() - 3);
    return std::all_of(thread.begin(), thread.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The rule of fs.protected_symlinks: in a sticky world-writable folder, such as /tmp, only a
// link of the follower's own or of the folder's owner is followed, so that nobody can plant a
// link there that leads another user's save onto a file of theirs. Applied whatever the
// system's setting, as Debian sets it, since these links are read here, not by the kernel.
bool mayFollow(int folder, const struct stat& link) {
    if (link.st_uid == geteuid())
        return true;
    struct stat dir;
    if (fstat(folder, &dir) != 0)
        return false;
    constexpr mode_t kStickyAndOpen = S_ISVTX | S_IWOTH;
    return (dir.st_mode & kStickyAndOpen) != kStickyAndOpen || dir.st_uid == link.st_uid;
}

std::optional<std::string> readLink(int folder, const std::string& leaf, off_t size) {
    std::string target(static_cast<std::size_t>(size > 0 ? size : PATH_MAX) + 1, '\0');
    const ssize_t length = readlinkat(folder, leaf.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// Where a name leads: a descriptor of the process's own, or a name in a folder, held open so
// that everything after is done relative to it, whatever the length of the whole path.
struct Destination {
    Descriptor folder;
    std::string leaf;
    bool exists = false;
    struct stat file {};
    int given = -1; // the process's own descriptor the name leads to
};

// Follows links in the last name as open() would under the rule above, but keeps the name where
// it ends at nothing, so that a dangling link's target can be created. Nullopt when the name
// leads nowhere a file can be.
std::optional<Destination> findDestination(const std::string& name) {
    auto [folderPath, leaf] = splitPath(name);
    Destination to;
    to.folder = Descriptor(openFolder(AT_FDCWD, folderPath));
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        if (to.folder.get() < 0 || leaf.empty())
            return std::nullopt;
        to.leaf = leaf;
        const std::optional<int> number = descriptorNumber(leaf);
        if (number && isOwnDescriptorFolder(to.folder.get())) {
            // The kernel would follow this link to the open file itself. A number this search
            // took for itself was no descriptor of the caller's.
            if (*number == to.folder.get() || fcntl(*number, F_GETFD) < 0)
                return std::nullopt;
            to.given = *number;
            return to;
        }
        if (fstatat(to.folder.get(), leaf.c_str(), &to.file, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return to;
            return std::nullopt;
        }
        if (!S_ISLNK(to.file.st_mode)) {
            to.exists = true;
            return to;
        }
        if (!mayFollow(to.folder.get(), to.file))
            return std::nullopt;
        const std::optional<std::string> target = readLink(to.folder.get(), leaf, to.file.st_size);
        if (!target)
            return std::nullopt;
        auto [targetFolder, targetLeaf] = splitPath(*target);
        to.folder = Descriptor(openFolder(to.folder.get(), targetFolder));
        leaf = targetLeaf;
    }
    return std::nullopt; // a loop
}

bool isWritableDescriptor(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_PATH) == 0 &&
           ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

bool canWriteFolder(int folder) {
    return faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool isMemberOf(gid_t group) {
    if (group == getegid())
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int listed = getgroups(count, groups.data());
    return listed > 0 &&
           std::find(groups.begin(), groups.begin() + listed, group) != groups.begin() + listed;
}

// A regular file of the saver's own with no other links, in a folder the saver can write, whose
// group a new file can take: replaced, where anything else is written in place.
bool isReplaceable(const Destination& to) {
    const struct stat& old = to.file;
    return S_ISREG(old.st_mode) && old.st_nlink == 1 && old.st_uid == geteuid() &&
           (geteuid() == 0 || isMemberOf(old.st_gid)) && canWriteFolder(to.folder.get());
}

// The old file's permissions and group carried over to its replacement.
bool takeOver(int fd, const struct stat& old) {
    if (fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    struct stat now;
    return fstat(fd, &now) == 0 && (now.st_gid == old.st_gid || fchown(fd, -1, old.st_gid) == 0);
}

// Temporary files are named .fractal-<16 hex digits>.tmp: short, whatever the target's name,
// and told apart from anyone else's files.
constexpr std::string_view kTemporaryPrefix = ".fractal-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 16;

std::string temporaryName() {
    std::uint64_t bits;
    arc4random_buf(&bits, sizeof bits);
    char name[40];
    std::snprintf(name, sizeof name, "%.*s%016llx%.*s", int(kTemporaryPrefix.size()),
                  kTemporaryPrefix.data(), static_cast<unsigned long long>(bits),
                  int(kTemporarySuffix.size()), kTemporarySuffix.data());
    return name;
}

bool isTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size() ||
        !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return false;
    const std::string_view digits = name.substr(kTemporaryPrefix.size(), kTemporaryDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Signals that end a process by default, and that a terminal or a service manager sends. While
// a temporary file has a name, its name is published here, and a handler for these removes it
// before the process dies of the signal as it would have. Without a name there is nothing to
// remove: most saves write to a file that gets its name only at the end (O_TMPFILE). SIGPIPE
// never comes from a temporary file, only from pipes and sockets, which are written in place.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

// One name at a time, as the programs save one file at a time; a save that finds the place
// taken goes without, and leaves its file to the cleanup of a later save should it be killed.
struct PublishedName {
    std::atomic<int> folder{-1};
    char leaf[48] = {};
    struct sigaction previous[std::size(kEndingSignals)] = {};
    bool installed[std::size(kEndingSignals)] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");
PublishedName published;
std::atomic<bool> publishedInUse{false};

extern "C" void removeTemporaryAndEnd(int signal) {
    const int savedErrno = errno;
    const int folder = published.folder.exchange(-1);
    if (folder >= 0)
        unlinkat(folder, published.leaf, 0);
    for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
        if (kEndingSignals[k] == signal)
            sigaction(signal, &published.previous[k], nullptr);
    }
    // Blocked until this handler returns; then it ends the process, or reaches the handler the
    // program had.
    raise(signal);
    errno = savedErrno;
}

bool publish(int folder, const std::string& leaf) {
    if (leaf.size() >= sizeof published.leaf || publishedInUse.exchange(true))
        return false;
    std::copy(leaf.begin(), leaf.end(), published.leaf);
    published.leaf[leaf.size()] = '\0';
    struct sigaction handler {};
    handler.sa_handler = removeTemporaryAndEnd;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (int signal : kEndingSignals)
        sigaddset(&handler.sa_mask, signal);
    for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
        struct sigaction& previous = published.previous[k];
        // A signal the program was started ignoring stays ignored, as nohup wants.
        published.installed[k] = sigaction(kEndingSignals[k], nullptr, &previous) == 0 &&
                                 previous.sa_handler != SIG_IGN &&
                                 sigaction(kEndingSignals[k], &handler, nullptr) == 0;
    }
    published.folder.store(folder);
    return true;
}

void withdraw() {
    published.folder.store(-1);
    for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
        if (published.installed[k])
            sigaction(kEndingSignals[k], &published.previous[k], nullptr);
    }
    publishedInUse.store(false);
}

// The ending signals held back on this thread while a temporary file gains or loses its name,
// so the handler never sees the one without the other.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kEndingSignals)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t saved_;
};

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file in the folder without a name, freed by the kernel however the process ends; -1 where
// the file system makes none, or /proc is missing to give it its name later.
int createAnonymous(int folder) {
    const int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 && access(procPath(fd).c_str(), F_OK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Temporary files of earlier saves that ended without removing them (killed by SIGKILL, or the
// machine stopped): named as ours are, the saver's own, with one link, locked by no open save,
// and unchanged for a minute, so long past the instant between a save creating its file and
// locking it.
void removeAbandonedTemporaries(int folder) {
    constexpr time_t kAbandonedAfterSeconds = 60;
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        if (listing >= 0)
            close(listing);
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat st;
        if (fstatat(listing, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 ||
            now - st.st_mtime < kAbandonedAfterSeconds)
            continue;
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Descriptor file(openat(listing, entry->d_name, O_RDONLY | kFlags));
        if (file.get() < 0)
            file = Descriptor(openat(listing, entry->d_name, O_WRONLY | kFlags));
        struct stat opened;
        if (file.get() >= 0 && flock(file.get(), LOCK_EX | LOCK_NB) == 0 &&
            fstat(file.get(), &opened) == 0 && opened.st_dev == st.st_dev &&
            opened.st_ino == st.st_ino)
            unlinkat(listing, entry->d_name, 0);
    }
    closedir(dir);
}

} // namespace

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {
    std::optional<Destination> to = findDestination(name_);
    if (!to)
        cannotCreate();
    if (to->given >= 0) {
        if (!isWritableDescriptor(to->given))
            cannotCreate();
        way_ = Way::kGivenDescriptor;
        fd_ = to->given;
        return;
    }
    const bool replace = !to->exists || isReplaceable(*to);
    folder_ = to->folder.release();
    leaf_ = to->leaf;
    targetExists_ = to->exists;
    try {
        const struct stat& old = to->file;
        if (replace) {
            way_ = Way::kReplace;
            startReplacement();
            if (targetExists_ && !takeOver(fd_, old))
                cannotCreate();
            return;
        }
        if (S_ISDIR(old.st_mode) || S_ISSOCK(old.st_mode))
            cannotCreate();
        // Devices and FIFOs take no truncation. The name is no link now: should it have become
        // one since, that is no place to write.
        const int truncate = S_ISREG(old.st_mode) ? O_TRUNC : 0;
        fd_ =
            openat(folder_, leaf_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | truncate);
        if (fd_ < 0)
            cannotCreate();
    } catch (...) {
        discard();
        throw;
    }
}

// The temporary file, made with the permissions a new file gets (0666 less the umask): without a
// name where the file system allows, else with one, and locked either way while it is open.
void OutputFile::startReplacement() {
    fd_ = createAnonymous(folder_);
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        const std::string name = temporaryName();
        const SignalsHeld held;
        fd_ = openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
            published_ = publish(folder_, temporary_);
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0)
        cannotCreate();
    flock(fd_, LOCK_EX);
}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::discard() noexcept {
    if (!temporary_.empty()) {
        const SignalsHeld held;
        unlinkat(folder_, temporary_.c_str(), 0);
        if (published_)
            withdraw();
        published_ = false;
        temporary_.clear();
    }
    if (fd_ >= 0 && way_ != Way::kGivenDescriptor)
        close(fd_);
    fd_ = -1;
    if (folder_ >= 0)
        close(folder_);
    folder_ = -1;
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

// Gives the anonymous temporary file a name, so that it can replace the target.
void OutputFile::nameTemporary() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName();
        const SignalsHeld held;
        if (linkat(AT_FDCWD, procPath(fd_).c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            temporary_ = name;
            published_ = publish(folder_, temporary_);
            return;
        }
        if (errno != EEXIST)
            break;
    }
    cannotCreate();
}

void OutputFile::commit() {
    if (way_ == Way::kGivenDescriptor) {
        fd_ = -1; // the caller's, left open and as it is
        return;
    }
    if (way_ == Way::kInPlace) {
        if (close(std::exchange(fd_, -1)) != 0)
            writeError();
        return;
    }
    // On disk before it takes the name, so a crash leaves the old picture or the new one.
    if (fsync(fd_) != 0)
        writeError();
    const bool linkedAsTarget =
        temporary_.empty() && !targetExists_ &&
        linkat(AT_FDCWD, procPath(fd_).c_str(), folder_, leaf_.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!linkedAsTarget) {
        if (temporary_.empty())
            nameTemporary();
        const SignalsHeld held;
        if (renameat(folder_, temporary_.c_str(), folder_, leaf_.c_str()) != 0)
            cannotCreate(); // the destructor removes the temporary file
        if (published_)
            withdraw();
        published_ = false;
        temporary_.clear();
    }
    // Its bytes are on disk and it has its name: closing it only lets its lock go.
    close(std::exchange(fd_, -1));
    removeAbandonedTemporaries(folder_);
}

void OutputFile::cannotCreate() const {
    throw Error(messages::cannotCreateFile(name_));
}

namespace {

bool canStartSave(const std::string& name) {
    const std::optional<Destination> to = findDestination(name);
    if (!to)
        return false;
    if (to->given >= 0)
        return isWritableDescriptor(to->given);
    if (!to->exists)
        return canWriteFolder(to->folder.get());
    const mode_t type = to->file.st_mode & S_IFMT;
    if (type == S_IFDIR || type == S_IFSOCK)
        return false;
    return isReplaceable(*to) ||
           faccessat(to->folder.get(), to->leaf.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

void checkOutputName(const std::string& name) {
    if (!canStartSave(name))
        throw Error(messages::cannotCreateFile(name));
}

std::optional<int> descriptorNamed(const std::string& name) {
    const std::optional<Destination> to = findDestination(name);
    if (!to || to->given < 0)
        return std::nullopt;
    return to->given;
}

std::FILE* openSavedFile(const std::string& name) {
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status;
    std::FILE* file =
        fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr)
        close(fd);
    return file;
}

} // namespace fractal
