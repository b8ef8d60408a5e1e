#include "tests/cli/film_fixture.h"
#include "tests/support/files.h"
#include "tests/support/table_cases.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace filmtest;
using testsupport::readAll;
using testsupport::writeFile;

namespace {

// The fixture's film, rendered once for the suite: each test starts from a copy of its folder,
// frames and description, in a folder of its own (a description names no folder).
class FilmFolder : public FilmCommand {
  protected:
    static inline std::unique_ptr<QTemporaryDir> rendered;

    static void SetUpTestSuite() {
        rendered = std::make_unique<QTemporaryDir>();
        const QString target = rendered->filePath("target.kfr");
        writeFile(target, "Re: -0.743643887037158704752191506114774\n"
                          "Im: 0.131825904205311970493132056385139\n"
                          "Zoom: 1e20\nIterations: 2000\n");
        QDir(rendered->path()).mkpath("f");
        const Outcome run =
            fractalRender({"--film", "6", "--to", target, "--maxiter", "100", "--size", "64x48",
                           "-o", rendered->filePath("f/f%03d.png")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }

    static void TearDownTestSuite() { rendered.reset(); }

    // Every file of the folder, hidden ones too, by name.
    static QMap<QString, QByteArray> filesIn(const QString& absolute) {
        QMap<QString, QByteArray> files;
        const QDir at(absolute);
        for (const QString& name : at.entryList(QDir::Files | QDir::Hidden | QDir::System))
            files[name] = readAll(at.filePath(name));
        return files;
    }

    QMap<QString, QByteArray> contents(const QString& folder) const {
        return filesIn(path(folder));
    }

    // The first film's folder, as its run left it, at path("f").
    QMap<QString, QByteArray> firstFilm() const {
        QDir(dir.path()).mkpath("f");
        const QDir from(rendered->filePath("f"));
        for (const QString& name : from.entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(QFile::copy(from.filePath(name), path("f/" + name))) << name.toStdString();
        const QMap<QString, QByteArray> files = contents("f");
        EXPECT_EQ(files.size(), 7) << "six frames and the description";
        EXPECT_TRUE(files.contains(".fractal-film"));
        return files;
    }

    QString folder() const { return path("f") + "/"; }
    QString description() const { return folder() + ".fractal-film"; }

    // What a film refused for the folder's film says, after the folder and the description.
    std::string refusal(const QString& why) const {
        return QString("fractal-render: %1 holds %2): render this film into another folder, or "
                       "delete those frames and %3 first.\n")
            .arg(folder(), why, description())
            .toStdString();
    }
};

struct AnotherFilmCase {
    std::string name;
    std::function<void(QStringList& arguments)> change;
    QString differs; // the first line of the description that differs
};

class AnotherFilm : public FilmFolder, public testing::WithParamInterface<AnotherFilmCase> {};

// Whatever changes a frame's pixels makes another film, which would have kept the first's frames
// as its own: it is refused, naming the first line that differs, and the folder stays as it was.
TEST_P(AnotherFilm, IntoTheFolderOfAFilmIsRefusedAndLeavesItAsItWas) {
    const AnotherFilmCase& c = GetParam();
    const QMap<QString, QByteArray> before = firstFilm();
    QStringList arguments = filmArguments("f");
    c.change(arguments);
    const Outcome run = fractalRender(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(), refusal("the frames of another film (" + description() +
                                             ": its " + c.differs + " differs"));
    EXPECT_TRUE(contents("f") == before);
}

void replace(QStringList& arguments, const QString& from, const QString& to) {
    arguments[arguments.indexOf(from)] = to;
}

INSTANTIATE_TEST_SUITE_P(
    Film, AnotherFilm,
    testing::Values(
        AnotherFilmCase{"AnotherMaxIterTo",
                        [](QStringList& a) {
                            a << "--maxiter-to"
                              << "3000";
                        },
                        "maxiter"},
        AnotherFilmCase{"AnotherMaxIter", [](QStringList& a) { replace(a, "100", "101"); },
                        "maxiter"},
        AnotherFilmCase{"AnotherSize", [](QStringList& a) { replace(a, "64x48", "32x24"); },
                        "size"},
        AnotherFilmCase{"AnotherFrameCount", [](QStringList& a) { replace(a, "6", "7"); },
                        "frames"},
        AnotherFilmCase{"AnotherStart", [](QStringList& a) { a << "--from=-2,1,-1.5,1.5"; },
                        "from"},
        AnotherFilmCase{"AnotherTarget",
                        [](QStringList& a) {
                            a.remove(a.indexOf("--to"), 2);
                            a << "--view=-0.75,-0.74,0.13,0.14";
                        },
                        "to"},
        AnotherFilmCase{"EveryFrameDeep", [](QStringList& a) { a << "--deep"; }, "deep"},
        AnotherFilmCase{"SmoothColours",
                        [](QStringList& a) {
                            a << "--colour"
                              << "smooth";
                        },
                        "colour"},
        AnotherFilmCase{"APalette",
                        [](QStringList& a) {
                            a << "--palette"
                              << "fire";
                        },
                        "palette"},
        AnotherFilmCase{"AJuliaSet",
                        [](QStringList& a) {
                            a << "--type"
                              << "julia";
                        },
                        "type"},
        AnotherFilmCase{"AnotherName",
                        [](QStringList& a) { a.last().replace("%03d.png", "%04d.png"); }, "name"}),
    testsupport::caseName);

// The same film, asked for in other words and in another range, keeps what is on disk and
// renders only what is missing: frame 2 holds frame 3's picture, kept as whole.
TEST_F(FilmFolder, TheSameFilmGivenAnotherWayResumes) {
    const QMap<QString, QByteArray> before = firstFilm();
    ASSERT_TRUE(writeFile(path("f/f002.png"), before["f003.png"]));
    ASSERT_TRUE(QFile::remove(path("f/f004.png")));
    const Outcome run = fractalRender({"--film=6", "--maxiter=100", "--size=64x48", "--to",
                                       path("target.kfr"), "--threads", "1", "--kernel", "scalar",
                                       "--frames", "1..5", "-o", path("f/../f/f%03d.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QMap<QString, QByteArray> expected = before;
    expected["f002.png"] = before["f003.png"];
    EXPECT_TRUE(contents("f") == expected);
}

struct DamagedCase {
    std::string name;
    std::function<QByteArray(const QByteArray& description)> damage;
};

class DamagedDescription : public FilmFolder, public testing::WithParamInterface<DamagedCase> {};

// A description that is not one says nothing of whose frames the folder holds: the film, even
// the same one, keeps none of them and overwrites none.
TEST_P(DamagedDescription, IsRefusedAndTheFolderLeftAsItWas) {
    QMap<QString, QByteArray> before = firstFilm();
    ASSERT_TRUE(writeFile(description(), GetParam().damage(before[".fractal-film"])));
    before = contents("f");
    const Outcome run = film("f");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(),
              refusal("frames of an unknown film (" + description() + " is damaged"));
    EXPECT_TRUE(contents("f") == before);
}

INSTANTIATE_TEST_SUITE_P(
    Film, DamagedDescription,
    testing::Values(DamagedCase{"Empty", [](auto) { return QByteArray(); }},
                    DamagedCase{"ItsLastLineCut", [](auto text) { return text.chopped(4); }},
                    DamagedCase{"HalfOfIt", [](auto text) { return text.left(text.size() / 2); }},
                    DamagedCase{"AnotherFilesText",
                                [](auto) { return QByteArray("Re: 0\nIm: 0\nZoom: 1\n"); }}),
    testsupport::caseName);

// Frames with no description, left by an earlier version or with theirs deleted, could be any
// film's: they are neither kept nor overwritten.
TEST_F(FilmFolder, FramesWithoutADescriptionAreRefused) {
    firstFilm();
    ASSERT_TRUE(QFile::remove(description()));
    const QMap<QString, QByteArray> before = contents("f");
    const Outcome run = film("f");
    EXPECT_EQ(run.exitCode, 1);
    const QRegularExpression said(
        "^fractal-render: " + QRegularExpression::escape(folder()) +
        " holds frames that no film description names \\(" + QRegularExpression::escape(folder()) +
        "f00[0-5]\\.png\\): render this film into another folder, or delete them first\\.\n$");
    EXPECT_TRUE(said.match(run.err).hasMatch()) << run.err.toStdString();
    EXPECT_TRUE(contents("f") == before);
}

// Files the film's name could not give a frame stand in nobody's way: the film claims the
// folder and renders every frame.
TEST_F(FilmFolder, OtherFilesDoNotStandInTheWay) {
    QDir(dir.path()).mkpath("f");
    for (const char* name : {"f000.bmp", "g000.png", "f.png", "f00x.png", "notes.txt"})
        ASSERT_TRUE(writeFile(path(QString("f/") + name), "not a frame"));
    const Outcome run = film("f");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QMap<QString, QByteArray> after = contents("f");
    const QMap<QString, QByteArray> whole = filesIn(rendered->filePath("f"));
    for (const QString& name : whole.keys())
        EXPECT_EQ(after.value(name), whole[name]) << name.toStdString();
    EXPECT_EQ(after.size(), whole.size() + 5);
}

// Two films started at once into one fresh folder: whichever links its description first claims
// the folder and renders; the other is refused, and every frame is the claimer's.
TEST_F(FilmFolder, OfTwoFilmsStartedAtOnceOneClaimsTheFolder) {
    const QStringList first = filmArguments("f");
    const QStringList second = filmArguments("f") + QStringList{"--maxiter-to", "3000"};
    QProcess a;
    QProcess b;
    a.start(FRACTAL_RENDER, first);
    b.start(FRACTAL_RENDER, second);
    ASSERT_TRUE(a.waitForFinished(-1) && b.waitForFinished(-1));
    ASSERT_EQ(a.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(b.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(a.exitCode() + b.exitCode(), 1)
        << a.readAllStandardError().toStdString() << b.readAllStandardError().toStdString();
    QProcess& refused = a.exitCode() == 1 ? a : b;
    EXPECT_TRUE(QString::fromUtf8(refused.readAllStandardError())
                    .contains(folder() + " holds the frames of another film"));

    const QStringList& claimer = a.exitCode() == 0 ? first : second;
    QStringList alone = claimer;
    for (QString& argument : alone)
        argument.replace(path("f"), path("alone"));
    QDir(dir.path()).mkpath("alone");
    ASSERT_EQ(fractalRender(alone).exitCode, 0);
    EXPECT_TRUE(contents("f") == contents("alone"));
}

} // namespace
