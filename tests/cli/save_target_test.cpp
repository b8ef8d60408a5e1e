#include "platform/bmp_file.h"
#include "tests/support/engine_picture.h"
#include "tests/support/files.h"
#include "tests/support/table_cases.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

using ::PrintTo; // rows declared here are printed by name too

constexpr uid_t kNobody = 65534;

struct Outcome {
    int exitCode;
    QByteArray err;
};

// Runs the command through the shell, so that file names can be any bytes.
Outcome shellRun(const QString& script, const QString& folder, bool asNobody) {
    QProcess process;
    if (asNobody)
        process.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(99);
        });
    process.start("/bin/sh", {"-c", script, "sh", folder});
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError()};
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

class Folder {
  public:
    Folder() {
        // Open to an unprivileged user, who runs a copy of the command kept here.
        chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        QFile::copy(FRACTAL_RENDER, path("fractal-render"));
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QByteArray bytes(const QString& name) const { return QFile::encodeName(path(name)); }

    std::future<QByteArray> fifoReader; // started before the command writes, read after

  private:
    QTemporaryDir dir_;
};

struct TargetCase {
    const char* name;
    bool needsRoot;
    bool asNobody;
    std::string output; // as the shell reads it, relative to the folder
    std::function<void(Folder&)> make;
    int exitCode;
    std::string err;
    std::function<void(Folder&)> check;
};

void makeOldFile(Folder& f, const char* name, mode_t mode = 0644, uid_t owner = 0) {
    writeFile(f.path(name), "an older picture");
    chmod(f.bytes(name).constData(), mode);
    chown(f.bytes(name).constData(), owner, owner);
}

const TargetCase kTargets[] = {
    {"CharacterDeviceReceivesTheBytes", true, false, "null",
     [](Folder& f) { mknod(f.bytes("null").constData(), S_IFCHR | 0666, makedev(1, 3)); }, 0, "",
     [](Folder& f) { EXPECT_TRUE(S_ISCHR(statOf(f.path("null")).st_mode)); }},
    {"FullDeviceIsAWriteError", true, false, "full",
     [](Folder& f) { mknod(f.bytes("full").constData(), S_IFCHR | 0666, makedev(1, 7)); }, 1,
     "Stream write error.\n",
     [](Folder& f) { EXPECT_TRUE(S_ISCHR(statOf(f.path("full")).st_mode)); }},
    {"FifoFeedsItsReader", false, false, "fifo",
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
    {"SocketCannotBeCreated", false, false, "socket",
     [](Folder& f) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", f.bytes("socket").data());
         bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
         close(fd);
     },
     1, "Cannot create file socket.\n",
     [](Folder& f) { EXPECT_TRUE(S_ISSOCK(statOf(f.path("socket")).st_mode)); }},
    {"SymbolicLinkSavesToItsTarget", false, false, "link",
     [](Folder& f) {
         makeOldFile(f, "target.bmp");
         symlink("target.bmp", f.bytes("link").constData());
     },
     0, "",
     [](Folder& f) {
         EXPECT_TRUE(S_ISLNK(statOf(f.path("link")).st_mode));
         EXPECT_EQ(readAll(f.path("target.bmp")), picture());
     }},
    {"DanglingLinkCreatesItsTarget", false, false, "link",
     [](Folder& f) { symlink("new.bmp", f.bytes("link").constData()); }, 0, "",
     [](Folder& f) {
         EXPECT_TRUE(S_ISLNK(statOf(f.path("link")).st_mode));
         EXPECT_EQ(readAll(f.path("new.bmp")), picture());
     }},
    {"LinkLoopCannotBeCreated", false, false, "a",
     [](Folder& f) {
         symlink("b", f.bytes("a").constData());
         symlink("a", f.bytes("b").constData());
     },
     1, "Cannot create file a.\n",
     [](Folder& f) {
         EXPECT_TRUE(S_ISLNK(statOf(f.path("a")).st_mode));
         EXPECT_TRUE(S_ISLNK(statOf(f.path("b")).st_mode));
     }},
    {"HardLinksBothSeeTheNewPicture", false, false, "one.bmp",
     [](Folder& f) {
         makeOldFile(f, "one.bmp");
         link(f.bytes("one.bmp").constData(), f.bytes("two.bmp").constData());
     },
     0, "",
     [](Folder& f) {
         EXPECT_EQ(statOf(f.path("one.bmp")).st_ino, statOf(f.path("two.bmp")).st_ino);
         EXPECT_EQ(readAll(f.path("two.bmp")), picture());
     }},
    {"AnotherOwnersFileKeepsItsOwner", true, false, "theirs.bmp",
     [](Folder& f) { makeOldFile(f, "theirs.bmp", 0640, kNobody); }, 0, "",
     [](Folder& f) {
         EXPECT_EQ(statOf(f.path("theirs.bmp")).st_uid, kNobody);
         EXPECT_EQ(statOf(f.path("theirs.bmp")).st_mode & 07777, 0640u);
         EXPECT_EQ(readAll(f.path("theirs.bmp")), picture());
     }},
    {"OwnFileInAFolderNotOwnIsWrittenInPlace", true, true, "mine.bmp",
     [](Folder& f) { makeOldFile(f, "mine.bmp", 0640, kNobody); }, 0, "",
     [](Folder& f) {
         EXPECT_EQ(statOf(f.path("mine.bmp")).st_mode & 07777, 0640u);
         EXPECT_EQ(readAll(f.path("mine.bmp")), picture());
     }},
    {"NewFileInAFolderNotOwnCannotBeCreated", true, true, "new.bmp", [](Folder&) {}, 1,
     "Cannot create file new.bmp.\n",
     [](Folder& f) { EXPECT_FALSE(QFile::exists(f.path("new.bmp"))); }},
    {"OwnFileIsReplacedWithItsMode", false, false, "old.bmp",
     [](Folder& f) { makeOldFile(f, "old.bmp", 0604); }, 0, "",
     [](Folder& f) {
         EXPECT_EQ(statOf(f.path("old.bmp")).st_mode & 07777, 0604u);
         EXPECT_EQ(readAll(f.path("old.bmp")), picture());
     }},
    {"NameLongerThanTheFileSystemAllows", false, false, std::string(300, 'a'), [](Folder&) {}, 1,
     "Cannot create file " + std::string(300, 'a') + ".\n", [](Folder&) {}},
    {"NameThatIsNotUtf8IsKeptByteForByte", false, false, "$(printf '\\377\\376.bmp')",
     [](Folder&) {}, 0, "",
     [](Folder& f) {
         std::ifstream file(f.bytes("").toStdString() + "/\xff\xfe.bmp", std::ios::binary);
         const std::string bytes{std::istreambuf_iterator<char>(file), {}};
         EXPECT_EQ(QByteArray::fromStdString(bytes), picture());
     }},
    {"NotUtf8InAMessageIsKeptByteForByte", false, false, "$(printf 'none/\\377.bmp')",
     [](Folder&) {}, 1, "Cannot create file none/\xff.bmp.\n", [](Folder&) {}},
};

// Devices, another owner's file and another user need root to set up: those rows exist where
// the test runs as root, which is how CI runs it.
std::vector<TargetCase> targetsThisUserCanMake() {
    std::vector<TargetCase> rows;
    for (const TargetCase& c : kTargets) {
        if (!c.needsRoot || geteuid() == 0)
            rows.push_back(c);
    }
    return rows;
}

class SaveTarget : public testing::TestWithParam<TargetCase> {};

} // namespace

TEST_P(SaveTarget, EndsAsItShould) {
    const TargetCase& c = GetParam();
    Folder folder;
    c.make(folder);
    const QString script = QString("cd \"$1\" && exec ./fractal-render -o \"%1\"")
                               .arg(QString::fromStdString(c.output));
    const Outcome run = shellRun(script, folder.path(""), c.asNobody);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err.toStdString(), c.err);
    c.check(folder);
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveTarget, testing::ValuesIn(targetsThisUserCanMake()),
                         testsupport::caseName);
