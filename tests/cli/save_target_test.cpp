#include "platform/bmp_file.h"
#include "platform/number_text.h"
#include "tests/support/engine_picture.h"
#include "tests/support/files.h"
#include "tests/support/table_cases.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

using ::PrintTo; // rows declared here are printed by name too

constexpr uid_t kNobody = 65534;

struct Outcome {
    int exitCode; // 128 + the signal, as the shell says, for a process a signal ended
    QByteArray err;
};

struct RunSettings {
    bool asNobody = false;
    bool withoutAnonymousFiles = false;
    std::function<void(pid_t)> during; // while it runs
};

// Runs a command through the shell, so that file names can be any bytes, and redirections and
// pipes are the shell's.
Outcome shellRun(const QString& script, const QString& folder, const RunSettings& settings = {}) {
    QProcess process;
    const bool asNobody = settings.asNobody;
    process.setChildProcessModifier([asNobody] {
        // Whoever started the tests, the signals that end a process do so here.
        for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE})
            std::signal(signal, SIG_DFL);
        if (asNobody &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(99);
    });
    if (settings.withoutAnonymousFiles) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", NO_ANONYMOUS_FILES);
        // The sanitizers' runtime is then second to load, which is fine for this.
        environment.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
        process.setProcessEnvironment(environment);
    }
    process.start("/bin/sh", {"-c", script, "sh", folder});
    if (settings.during && process.waitForStarted(-1))
        settings.during(static_cast<pid_t>(process.processId()));
    process.waitForFinished(-1); // as long as it takes: a slow machine is no failure
    const bool exited = process.exitStatus() == QProcess::NormalExit;
    return {exited ? process.exitCode() : 128 + process.exitCode(), process.readAllStandardError()};
}

struct stat statOf(const QString& path) {
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

const QByteArray& picture() {
    static const QByteArray bmp =
        QByteArray::fromStdString(engineBmp(preset(kMandelbrot), inputs(kMandelbrot, 30)));
    return bmp;
}

// A user made for a test and removed after it, for what only another user can do.
class TestUser {
  public:
    TestUser() : name_("fractal-test-" + std::to_string(getpid())) {
        std::system(("useradd -M -N -s /usr/sbin/nologin " + name_).c_str());
        const passwd* entry = getpwnam(name_.c_str());
        uid = entry != nullptr ? entry->pw_uid : kNobody;
        EXPECT_NE(entry, nullptr) << "useradd made no " << name_;
    }
    ~TestUser() { std::system(("userdel " + name_ + " 2>/dev/null").c_str()); }
    TestUser(const TestUser&) = delete;
    TestUser& operator=(const TestUser&) = delete;

    uid_t uid;

  private:
    std::string name_;
};

class Folder {
  public:
    Folder() {
        // Open to an unprivileged user, who runs a copy of the command kept here.
        chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        QFile::copy(FRACTAL_RENDER, path("fractal-render"));
    }
    ~Folder() {
        if (heldLock >= 0)
            close(heldLock);
        // Names that are not UTF-8 and paths past the kernel's limit are beyond QTemporaryDir.
        std::system(("rm -rf '" + dir_.path().toStdString() + "'").c_str());
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QByteArray bytes(const QString& name) const { return QFile::encodeName(path(name)); }
    // The files here, less the command's copy.
    QStringList files() const {
        QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeOne("fractal-render");
        return names;
    }

    std::future<QByteArray> fifoReader; // started before the command writes, read after
    std::optional<TestUser> user;
    struct stat before {};
    int heldLock = -1;

  private:
    QTemporaryDir dir_;
};

struct TargetCase {
    const char* name;
    bool needsRoot;
    bool asNobody;
    std::string command; // shell text, run in the folder
    std::function<void(Folder&)> make;
    int exitCode;    // 128 + the signal for a process a signal ended
    std::string err; // its first line
    std::function<void(Folder&)> check;
    std::function<void(Folder&, pid_t)> during = {};
    // As on file systems that make no file without a name (NFS, FAT): the temporary file is
    // named from the start.
    bool withoutAnonymousFiles = false;
};

void makeOldFile(Folder& f, const char* name, mode_t mode = 0644, uid_t owner = 0) {
    writeFile(f.path(name), "an older picture");
    chmod(f.bytes(name).constData(), mode);
    chown(f.bytes(name).constData(), owner, owner);
}

// The command saving the default picture to the name as the shell reads it.
std::string saveTo(const std::string& name, const std::string& options = "") {
    return "exec ./fractal-render " + options + (options.empty() ? "" : " ") + "-o \"" + name +
           "\"";
}

// A picture large enough that its write takes a while, quick to render.
const std::string kLargePicture = "--size 8000x4000 --maxiter 1";

// Waits until the command has a regular file open in the folder, the picture it writes, and
// sends it the signal then.
void signalWhileWriting(const Folder& f, pid_t pid, int signal) {
    const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
    const std::string inFolder =
        QFile::encodeName(QFileInfo(f.path("")).canonicalFilePath()).toStdString() + "/";
    for (int poll = 0; poll < 200000; ++poll) {
        bool writing = false;
        if (DIR* dir = opendir(descriptors.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                const std::string link = descriptors + "/" + entry->d_name;
                char target[4096];
                const ssize_t length = readlink(link.c_str(), target, sizeof target);
                struct stat st;
                writing |= length > 0 &&
                           std::string_view(target, static_cast<std::size_t>(length))
                               .starts_with(inFolder) &&
                           stat(link.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            }
            closedir(dir);
        }
        if (writing) {
            kill(pid, signal);
            return;
        }
        usleep(200);
    }
    ADD_FAILURE() << "the command wrote no file";
}

// Only the old file, as it was: nothing left of the save.
void expectOnlyTheOldFile(const Folder& f, const char* name) {
    EXPECT_EQ(f.files(), QStringList{name});
    EXPECT_EQ(readAll(f.path(name)), "an older picture");
}

void makeLink(Folder& f, const char* target, const char* name, uid_t owner) {
    symlink(target, f.bytes(name).constData());
    lchown(f.bytes(name).constData(), owner, owner);
}

// A file only root may read or write, and a folder holding a link to it owned by a user of the
// test's making.
void makeLinkToRootsFile(Folder& f, mode_t folderMode, bool userOwnsFolder) {
    f.user.emplace();
    makeOldFile(f, "secret", 0600);
    mkdir(f.bytes("shared").constData(), 0755);
    chmod(f.bytes("shared").constData(), folderMode);
    if (userOwnsFolder)
        chown(f.bytes("shared").constData(), f.user->uid, 0);
    makeLink(f, "../secret", "shared/out.bmp", f.user->uid);
}

// A temporary file as a save makes it, with the age of its last change.
void makeTemporary(Folder& f, const char* name, int ageSeconds) {
    writeFile(f.path(name), "part of a picture");
    const timespec times[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
    utimensat(AT_FDCWD, f.bytes(name).constData(), times, 0);
}

// A relative path of 4081 bytes with a short last name: a temporary name beside it, the path
// made any longer, would pass the 4095 bytes the kernel takes. Only relative to the folder can
// it be reached at all.
std::string nearTheLimit() {
    std::string path;
    for (int k = 0; k < 20; ++k)
        path += std::string(203, static_cast<char>('a' + k)) + "/";
    return path + "p";
}

struct stat statNearTheLimit(const Folder& f) {
    struct stat st {};
    const int folder = open(f.bytes("").constData(), O_PATH | O_DIRECTORY);
    fstatat(folder, nearTheLimit().c_str(), &st, AT_SYMLINK_NOFOLLOW);
    close(folder);
    return st;
}

QByteArray readNearTheLimit(const Folder& f) {
    const int folder = open(f.bytes("").constData(), O_PATH | O_DIRECTORY);
    const int fd = openat(folder, nearTheLimit().c_str(), O_RDONLY);
    close(folder);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "<missing>";
    return file.readAll();
}

std::string viewLine() {
    return viewText(preset(kMandelbrot)) + "\n";
}

const TargetCase kTargets[] = {
    {"CharacterDeviceReceivesTheBytes", true, false, saveTo("null"),
     [](Folder& f) { mknod(f.bytes("null").constData(), S_IFCHR | 0666, makedev(1, 3)); }, 0, "",
     [](Folder& f) { EXPECT_TRUE(S_ISCHR(statOf(f.path("null")).st_mode)); }},
    {"FullDeviceIsAWriteError", true, false, saveTo("full"),
     [](Folder& f) { mknod(f.bytes("full").constData(), S_IFCHR | 0666, makedev(1, 7)); }, 1,
     "fractal-render: Stream write error.\n",
     [](Folder& f) { EXPECT_TRUE(S_ISCHR(statOf(f.path("full")).st_mode)); }},
    {"FifoFeedsItsReader", false, false, saveTo("fifo"),
     [](Folder& f) {
         mkfifo(f.bytes("fifo").constData(), 0644);
         f.fifoReader = std::async(std::launch::async, [path = f.path("fifo")] {
             QFile fifo(path);
             return fifo.open(QIODevice::ReadOnly) ? fifo.readAll() : QByteArray();
         });
     },
     0, "",
     [](Folder& f) {
         // Should the command never have opened it, this releases the reader.
         close(open(f.bytes("fifo").constData(), O_WRONLY | O_NONBLOCK));
         EXPECT_EQ(f.fifoReader.get(), picture());
         EXPECT_TRUE(S_ISFIFO(statOf(f.path("fifo")).st_mode));
     }},
    {"SocketCannotBeCreated", false, false, saveTo("socket"),
     [](Folder& f) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", f.bytes("socket").data());
         bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
         close(fd);
     },
     1, "fractal-render: Cannot create file socket.\n",
     [](Folder& f) { EXPECT_TRUE(S_ISSOCK(statOf(f.path("socket")).st_mode)); }},
    {"SymbolicLinkSavesToItsTarget", false, false, saveTo("link"),
     [](Folder& f) {
         makeOldFile(f, "target.bmp");
         symlink("target.bmp", f.bytes("link").constData());
     },
     0, "",
     [](Folder& f) {
         EXPECT_TRUE(S_ISLNK(statOf(f.path("link")).st_mode));
         EXPECT_EQ(readAll(f.path("target.bmp")), picture());
     }},
    {"DanglingLinkCreatesItsTarget", false, false, saveTo("link"),
     [](Folder& f) { symlink("new.bmp", f.bytes("link").constData()); }, 0, "",
     [](Folder& f) {
         EXPECT_TRUE(S_ISLNK(statOf(f.path("link")).st_mode));
         EXPECT_EQ(readAll(f.path("new.bmp")), picture());
     }},
    {"LinkLoopCannotBeCreated", false, false, saveTo("a"),
     [](Folder& f) {
         symlink("b", f.bytes("a").constData());
         symlink("a", f.bytes("b").constData());
     },
     1, "fractal-render: Cannot create file a.\n",
     [](Folder& f) {
         EXPECT_TRUE(S_ISLNK(statOf(f.path("a")).st_mode));
         EXPECT_TRUE(S_ISLNK(statOf(f.path("b")).st_mode));
     }},
    {"HardLinksBothSeeTheNewPicture", false, false, saveTo("one.bmp"),
     [](Folder& f) {
         makeOldFile(f, "one.bmp");
         link(f.bytes("one.bmp").constData(), f.bytes("two.bmp").constData());
     },
     0, "",
     [](Folder& f) {
         EXPECT_EQ(statOf(f.path("one.bmp")).st_ino, statOf(f.path("two.bmp")).st_ino);
         EXPECT_EQ(readAll(f.path("two.bmp")), picture());
     }},
    {"AnotherOwnersFileKeepsItsOwner", true, false, saveTo("theirs.bmp"),
     [](Folder& f) { makeOldFile(f, "theirs.bmp", 0640, kNobody); }, 0, "",
     [](Folder& f) {
         EXPECT_EQ(statOf(f.path("theirs.bmp")).st_uid, kNobody);
         EXPECT_EQ(statOf(f.path("theirs.bmp")).st_mode & 07777, 0640u);
         EXPECT_EQ(readAll(f.path("theirs.bmp")), picture());
     }},
    {"OwnFileInAFolderNotOwnIsWrittenInPlace", true, true, saveTo("mine.bmp"),
     [](Folder& f) { makeOldFile(f, "mine.bmp", 0640, kNobody); }, 0, "",
     [](Folder& f) {
         EXPECT_EQ(statOf(f.path("mine.bmp")).st_mode & 07777, 0640u);
         EXPECT_EQ(readAll(f.path("mine.bmp")), picture());
     }},
    {"NewFileInAFolderNotOwnCannotBeCreated", true, true, saveTo("new.bmp"), [](Folder&) {}, 1,
     "fractal-render: Cannot create file new.bmp.\n",
     [](Folder& f) { EXPECT_FALSE(QFile::exists(f.path("new.bmp"))); }},
    {"OwnFileIsReplacedWithItsMode", false, false, saveTo("old.bmp"),
     [](Folder& f) { makeOldFile(f, "old.bmp", 0604); }, 0, "",
     [](Folder& f) {
         EXPECT_EQ(statOf(f.path("old.bmp")).st_mode & 07777, 0604u);
         EXPECT_EQ(readAll(f.path("old.bmp")), picture());
     }},
    {"NameLongerThanTheFileSystemAllows", false, false, saveTo(std::string(300, 'a')),
     [](Folder&) {}, 1, "fractal-render: Cannot create file " + std::string(300, 'a') + ".\n",
     [](Folder&) {}},
    {"NameThatIsNotUtf8IsKeptByteForByte", false, false, saveTo("$(printf '\\377\\376.bmp')"),
     [](Folder&) {}, 0, "",
     [](Folder& f) {
         std::ifstream file(f.bytes("").toStdString() + "/\xff\xfe.bmp", std::ios::binary);
         const std::string bytes{std::istreambuf_iterator<char>(file), {}};
         EXPECT_EQ(QByteArray::fromStdString(bytes), picture());
     }},
    {"NotUtf8InAMessageIsKeptByteForByte", false, false, saveTo("$(printf 'none/\\377.bmp')"),
     [](Folder&) {}, 1, "fractal-render: Cannot create file none/\xff.bmp.\n", [](Folder&) {}},

    // Signals during the write.
    {"InterruptDuringTheWriteLeavesTheOldFile", false, false, saveTo("big.bmp", kLargePicture),
     [](Folder& f) { makeOldFile(f, "big.bmp"); }, 128 + SIGINT, "",
     [](Folder& f) { expectOnlyTheOldFile(f, "big.bmp"); },
     [](Folder& f, pid_t pid) { signalWhileWriting(f, pid, SIGINT); }},
    {"InterruptDuringANamedTemporaryFilesWrite", false, false, saveTo("big.bmp", kLargePicture),
     [](Folder& f) { makeOldFile(f, "big.bmp"); }, 128 + SIGINT, "",
     [](Folder& f) { expectOnlyTheOldFile(f, "big.bmp"); },
     [](Folder& f, pid_t pid) { signalWhileWriting(f, pid, SIGINT); }, true},
    {"TerminateDuringANamedTemporaryFilesWrite", false, false, saveTo("big.bmp", kLargePicture),
     [](Folder& f) { makeOldFile(f, "big.bmp"); }, 128 + SIGTERM, "",
     [](Folder& f) { expectOnlyTheOldFile(f, "big.bmp"); },
     [](Folder& f, pid_t pid) { signalWhileWriting(f, pid, SIGTERM); }, true},
    {"KilledSavesFileIsRemovedByALaterSave", false, false, saveTo("big.bmp", kLargePicture),
     [](Folder& f) { makeOldFile(f, "big.bmp"); }, 128 + SIGKILL, "",
     [](Folder& f) {
         // Nothing catches SIGKILL: the named temporary file stays, until a save into the same
         // folder finds it abandoned, once it has been left a while.
         QStringList left = f.files();
         left.removeOne("big.bmp");
         ASSERT_EQ(left.size(), 1);
         makeTemporary(f, left.front().toUtf8().constData(), 120);
         const QString next = "cd \"$1\" && " + QString::fromStdString(saveTo("next.bmp"));
         EXPECT_EQ(shellRun(next, f.path("")).exitCode, 0);
         EXPECT_EQ(f.files(), (QStringList{"big.bmp", "next.bmp"}));
         EXPECT_EQ(readAll(f.path("big.bmp")), "an older picture");
     },
     [](Folder& f, pid_t pid) { signalWhileWriting(f, pid, SIGKILL); }, true},
    {"OnlyAbandonedTemporaryFilesAreRemoved", false, false, saveTo("out.bmp"),
     [](Folder& f) {
         makeTemporary(f, ".fractal-0123456789abcdef.tmp", 120);
         makeTemporary(f, ".fractal-00000000000000aa.tmp", 0); // maybe not locked yet
         makeTemporary(f, ".fractal-00000000000000bb.tmp", 120);
         f.heldLock = open(f.bytes(".fractal-00000000000000bb.tmp").constData(), O_RDONLY);
         flock(f.heldLock, LOCK_EX);                     // a save that is running
         makeTemporary(f, ".fractal-01234567.tmp", 120); // not a name ours have
         makeTemporary(f, ".fractal-0123456789ABCDEF.tmp", 120);
     },
     0, "",
     [](Folder& f) {
         EXPECT_EQ(f.files(), (QStringList{".fractal-00000000000000aa.tmp",
                                           ".fractal-00000000000000bb.tmp", ".fractal-01234567.tmp",
                                           ".fractal-0123456789ABCDEF.tmp", "out.bmp"}));
     }},

    // Names that lead to a descriptor of the command's own.
    {"DevStdoutFeedsAPipe", false, false, "./fractal-render -o /dev/stdout | cat > piped",
     [](Folder&) {}, 0, "", [](Folder& f) { EXPECT_EQ(readAll(f.path("piped")), picture()); }},
    {"DevFdFeedsTheDescriptorItNames", false, false,
     "./fractal-render -o /dev/fd/3 3>&1 >/dev/null | cat > piped", [](Folder&) {}, 0, "",
     [](Folder& f) { EXPECT_EQ(readAll(f.path("piped")), picture()); }},
    {"ProcessSubstitutionReceivesTheBytes", false, false,
     "exec bash -c './fractal-render -o >(cat > piped); wait $!'", [](Folder&) {}, 0, "",
     [](Folder& f) { EXPECT_EQ(readAll(f.path("piped")), picture()); }},
    {"DevStdoutIntoAFileOfALongName", false, false,
     "./fractal-render -o /dev/stdout > " + std::string(200, 'x'), [](Folder&) {}, 0, "",
     [](Folder& f) { EXPECT_EQ(readAll(f.path(QString(200, 'x'))), picture()); }},
    {"DevStdoutAppendsWhereOpenedForAppending", false, false,
     "echo header > a && ./fractal-render -o /dev/stdout >> a", [](Folder&) {}, 0, "",
     [](Folder& f) { EXPECT_EQ(readAll(f.path("a")), "header\n" + picture()); }},
    {"ClosedStdoutCannotBeCreated", false, false, saveTo("/dev/stdout") + " >&-", [](Folder&) {}, 1,
     "fractal-render: Cannot create file /dev/stdout.\n",
     [](Folder& f) { EXPECT_TRUE(f.files().isEmpty()); }},

    // A replace near the limit of a path's length.
    {"NearThePathLimitTheOldFileIsReplacedWhole", false, false, saveTo(nearTheLimit()),
     [](Folder& f) {
         const std::string path = nearTheLimit();
         const std::string folder = path.substr(0, path.rfind('/'));
         const QString make = QString::fromStdString("cd \"$1\" && mkdir -p " + folder +
                                                     " && printf 'an older picture' > " + path);
         ASSERT_EQ(shellRun(make, f.path("")).exitCode, 0);
         f.before = statNearTheLimit(f);
         ASSERT_EQ(readNearTheLimit(f), "an older picture");
     },
     0, "",
     [](Folder& f) {
         EXPECT_EQ(readNearTheLimit(f), picture());
         EXPECT_NE(statNearTheLimit(f).st_ino, f.before.st_ino); // replaced, not written in place
     }},

    // Links planted by others, followed only where fs.protected_symlinks would follow them.
    {"AnotherUsersLinkInAStickyFolderIsNotFollowed", true, false, saveTo("shared/out.bmp"),
     [](Folder& f) { makeLinkToRootsFile(f, 01777, false); }, 1,
     "fractal-render: Cannot create file shared/out.bmp.\n",
     [](Folder& f) {
         EXPECT_EQ(readAll(f.path("secret")), "an older picture");
         EXPECT_EQ(statOf(f.path("secret")).st_mode & 07777, 0600u);
         EXPECT_TRUE(S_ISLNK(statOf(f.path("shared/out.bmp")).st_mode));
     }},
    {"AnotherUsersLinkInAPlainFolderIsFollowed", true, false, saveTo("shared/out.bmp"),
     [](Folder& f) { makeLinkToRootsFile(f, 0755, false); }, 0, "",
     [](Folder& f) { EXPECT_EQ(readAll(f.path("secret")), picture()); }},
    {"TheStickyFolderOwnersLinkIsFollowed", true, false, saveTo("shared/out.bmp"),
     [](Folder& f) { makeLinkToRootsFile(f, 01777, true); }, 0, "",
     [](Folder& f) { EXPECT_EQ(readAll(f.path("secret")), picture()); }},

    // Standard output shared with the picture, or failing.
    {"PrintedViewGoesToStderrBesideAPictureOnStdout", false, false,
     "./fractal-render --print-view -o - > out.bmp 2> view", [](Folder&) {}, 0, "",
     [](Folder& f) {
         EXPECT_EQ(readAll(f.path("out.bmp")), picture());
         EXPECT_EQ(readAll(f.path("view")).toStdString(), viewLine());
     }},
    {"PrintedViewGoesToStderrBesideAPictureOnDevStdout", false, false,
     "./fractal-render --print-view -o /dev/stdout > out.bmp 2> view", [](Folder&) {}, 0, "",
     [](Folder& f) {
         EXPECT_EQ(readAll(f.path("out.bmp")), picture());
         EXPECT_EQ(readAll(f.path("view")).toStdString(), viewLine());
     }},
    {"HelpOnAFullDiskFails", false, false, "exec ./fractal-render --help > /dev/full",
     [](Folder&) {}, 1, "fractal-render: Stream write error.\n", [](Folder&) {}},
    {"VersionOnAClosedStdoutFails", false, false, "exec ./fractal-render --version >&-",
     [](Folder&) {}, 1, "fractal-render: Stream write error.\n", [](Folder&) {}},
    {"PrintedViewOnAFullDiskFails", false, false,
     "exec ./fractal-render --print-view -o out.bmp > /dev/full", [](Folder&) {}, 1,
     "fractal-render: Stream write error.\n", [](Folder& f) { EXPECT_TRUE(f.files().isEmpty()); }},

    // Numbers the command reads.
    {"NotUtf8InANumberMessageIsKeptByteForByte", false, false,
     saveTo("out.bmp", "--jx \"$(printf '1\\331\\2535')\""), [](Folder&) {}, 2,
     "fractal-render: Not a decimal for --jx: 1\xd9\xab"
     "5\n",
     [](Folder& f) { EXPECT_TRUE(f.files().isEmpty()); }},
    {"NotANumberInAViewIsAUsageError", false, false, saveTo("out.bmp", "--plain --view nan,1,-1,1"),
     [](Folder&) {}, 2, "fractal-render: Not a view xmin,xmax,ymin,ymax: nan,1,-1,1\n",
     [](Folder& f) { EXPECT_TRUE(f.files().isEmpty()); }},
    {"InfinityInAViewIsAUsageError", false, false, saveTo("out.bmp", "--view -1,inf,-1,1"),
     [](Folder&) {}, 2, "fractal-render: Not a view xmin,xmax,ymin,ymax: -1,inf,-1,1\n",
     [](Folder& f) { EXPECT_TRUE(f.files().isEmpty()); }},
    {"ViewTakesSignsAndBlanksAsJxDoes", false, false,
     saveTo("out.bmp", "--view ' -2.1, +0.9 ,-1.2,1.2 ' --jx ' +0.5'"), [](Folder&) {}, 0, "",
     [](Folder& f) { EXPECT_EQ(readAll(f.path("out.bmp")), picture()); }},

    // Names checked before the render, which would fail otherwise.
    {"MissingFolderFailsBeforeTheRender", false, false, saveTo("none/out.bmp", "--maxiter 0"),
     [](Folder&) {}, 1, "fractal-render: Cannot create file none/out.bmp.\n", [](Folder&) {}},
    {"FileNotWritableFailsBeforeTheRender", true, true, saveTo("theirs.bmp", "--maxiter 0"),
     [](Folder& f) { makeOldFile(f, "theirs.bmp"); }, 1,
     "fractal-render: Cannot create file theirs.bmp.\n",
     [](Folder& f) { expectOnlyTheOldFile(f, "theirs.bmp"); }},
    {"FifoIsNotOpenedBeforeTheRender", false, false, saveTo("fifo", "--maxiter 0"),
     [](Folder& f) { mkfifo(f.bytes("fifo").constData(), 0644); }, 1,
     "fractal-render: Invalid floating point operation.\n",
     [](Folder& f) { EXPECT_TRUE(S_ISFIFO(statOf(f.path("fifo")).st_mode)); }},
};

class SaveTarget : public testing::TestWithParam<TargetCase> {};

} // namespace

TEST_P(SaveTarget, EndsAsItShould) {
    const TargetCase& c = GetParam();
    // Devices, another owner's file and another user need root to set up, as the test command
    // and CI run it.
    if (c.needsRoot) {
        ASSERT_EQ(geteuid(), 0u) << "run the save targets as root, as scripts/test does in CI";
    }
    Folder folder;
    c.make(folder);
    const QString script = "cd \"$1\" && " + QString::fromStdString(c.command);
    RunSettings settings{c.asNobody, c.withoutAnonymousFiles, {}};
    if (c.during)
        settings.during = [&](pid_t pid) { c.during(folder, pid); };
    const Outcome run = shellRun(script, folder.path(""), settings);
    EXPECT_EQ(run.exitCode, c.exitCode);
    const qsizetype lineEnd = run.err.indexOf('\n');
    EXPECT_EQ(run.err.left(lineEnd < 0 ? run.err.size() : lineEnd + 1).toStdString(), c.err);
    c.check(folder);
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveTarget, testing::ValuesIn(kTargets), testsupport::caseName);
