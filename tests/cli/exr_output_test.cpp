/*
 * Renders small pictures to EXR with the command and reads them back through the OpenEXR library.
 * The parameterised test runs one set of arguments twice, to EXR and to PNG: the expected counts
 * come from countsOf, the expected colours from the PNG. Two further tests cover counts too wide
 * for 32 bits, stored in two channels, and films, where each frame is a file. The slices, the
 * count arrays and the pixel checks share the one size kSize, so each command must ask for 64x48.
 */
#include "deep/deep_render.h"
#include "deep/deep_view.h"
#include "engine/escape.h"
#include "tests/support/files.h"
#include "tests/support/png_pixels.h"
#include "tests/support/table_cases.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfIntAttribute.h>
#include <ImfStringAttribute.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

constexpr PictureSize kSize{64, 48};
// Added to an escaping count before it is stored. The largest MaxIter that still fits one 32-bit
// channel is 2^32 - 1026: its biased count is 0xfffffffe, one below the never-escaped mark.
constexpr std::uint32_t kBias = 1024;

// The arguments drive the command while type, maxIter and view drive countsOf, so both have to
// describe the same picture; deep chooses the pass that computes the expected counts.
struct ExrCase {
    const char* name;
    QStringList arguments; // the picture, less the size and the output
    bool deep;
    int type;
    int maxIter;
    const char* view; // the plane the picture shows, as decimals
};

// The file's channels row by row, as read by the OpenEXR library.
struct ExrFile {
    std::vector<std::uint32_t> n;
    std::vector<float> nf, r, g, b;
    // The -1 stays when the header lacks the attribute or holds it under another type, so the
    // later comparison fails instead of passing by chance.
    int iterations = -1;
    int bias = -1;
    std::string location;
};

// gtest's ASSERT macros need a function that returns void, so the checks in here are EXPECTs and
// reading goes on after a failure.
ExrFile readExr(const std::string& name) {
    Imf::InputFile file(name.c_str());
    const Imath::Box2i window = file.header().dataWindow();
    EXPECT_EQ(window.max.x - window.min.x + 1, kSize.width);
    EXPECT_EQ(window.max.y - window.min.y + 1, kSize.height);
    const auto pixels = static_cast<std::size_t>(kSize.width) * kSize.height;
    ExrFile exr;
    exr.n.resize(pixels);
    for (std::vector<float>* channel : {&exr.nf, &exr.r, &exr.g, &exr.b})
        channel->resize(pixels);
    for (const char* name : {"R", "G", "B", "N", "NF"})
        EXPECT_NE(file.header().channels().findChannel(name), nullptr) << name;
    EXPECT_EQ(file.header().channels().findChannel("R")->type, Imf::HALF);
    EXPECT_EQ(file.header().channels().findChannel("N")->type, Imf::UINT);
    EXPECT_EQ(file.header().channels().findChannel("NF")->type, Imf::FLOAT);
    Imf::FrameBuffer buffer;
    const auto slice = [&](const char* name, Imf::PixelType type, void* data, std::size_t size) {
        // OpenEXR finds pixel (x, y) at base + x * size + y * size * 64, so the arrays fit a data
        // window that starts at (0, 0): with 4-byte values pixel (1, 2) lies at byte 516, element
        // 129.
        buffer.insert(name, Imf::Slice(type, static_cast<char*>(data), size, size * kSize.width));
    };
    slice("N", Imf::UINT, exr.n.data(), 4);
    slice("NF", Imf::FLOAT, exr.nf.data(), 4);
    // The file stores the colours as HALF; asking for FLOAT makes the library widen them on
    // reading.
    slice("R", Imf::FLOAT, exr.r.data(), 4);
    slice("G", Imf::FLOAT, exr.g.data(), 4);
    slice("B", Imf::FLOAT, exr.b.data(), 4);
    file.setFrameBuffer(buffer);
    file.readPixels(window.min.y, window.max.y);
    if (const auto* a = file.header().findTypedAttribute<Imf::IntAttribute>("Iterations"))
        exr.iterations = a->value();
    if (const auto* a = file.header().findTypedAttribute<Imf::IntAttribute>("IterationsBias"))
        exr.bias = a->value();
    if (const auto* a = file.header().findTypedAttribute<Imf::StringAttribute>("KallesFraktaler2+"))
        exr.location = a->value();
    return exr;
}

// The counts the picture's pass gives, column by column, from the library itself.
std::vector<std::int64_t> countsOf(const ExrCase& c) {
    // Held column by column, unlike the file: pixel (2, 5) is element 2 * 48 + 5 = 101 here and 5
    // * 64 + 2 = 322 in the EXR and PNG arrays.
    std::vector<std::int64_t> counts(static_cast<std::size_t>(kSize.width) * kSize.height);
    const DeepView deepView = *parseDeepView(c.view);
    if (c.deep) {
        DeepInputs in;
        in.type = c.type;
        in.maxIter = c.maxIter;
        deepCounts(
            deepView, in, [](int) {},
            [&](int i, int j, std::int64_t n) {
                counts[static_cast<std::size_t>(i) * kSize.height + j] = n;
            },
            {0, kSize});
        return counts;
    }
    const auto nearest = [](const Decimal& d) { return std::strtod(d.text().c_str(), nullptr); };
    const View view{nearest(deepView.xmin), nearest(deepView.xmax), nearest(deepView.ymin),
                    nearest(deepView.ymax), true};
    const RenderInputs in = renderInputs(c.type, c.maxIter);
    for (int i = 0; i < kSize.width; ++i)
        for (int j = 0; j < kSize.height; ++j)
            counts[static_cast<std::size_t>(i) * kSize.height + j] =
                pixelCount(view, in, escapeTest(in), i, j, kSize);
    return counts;
}

class ExrOutput : public testing::TestWithParam<ExrCase> {
  protected:
    QTemporaryDir dir;
};

// N is every pixel's count, biased, or never-escaped; NF its fraction; R, G and B the picture's
// colours, the same as its PNG's; the header names MaxIter, the bias and the location.
TEST_P(ExrOutput, CarriesTheCountsTheColoursAndTheLocation) {
    const ExrCase& c = GetParam();
    const QStringList common = c.arguments + QStringList{"--size", "64x48"};
    for (const char* name : {"p.exr", "p.png"}) {
        QProcess process;
        process.start(FRACTAL_RENDER, common + QStringList{"-o", dir.filePath(name)});
        ASSERT_TRUE(process.waitForFinished(-1));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    const ExrFile exr = readExr(dir.filePath("p.exr").toStdString());
    const PngPixels png = decodePng(readAll(dir.filePath("p.png")).toStdString());
    const std::vector<std::int64_t> counts = countsOf(c);
    int escaped = 0;
    for (int i = 0; i < kSize.width; ++i) {
        for (int j = 0; j < kSize.height; ++j) {
            const std::size_t at = static_cast<std::size_t>(j) * kSize.width + i;
            const std::int64_t count = counts[static_cast<std::size_t>(i) * kSize.height + j];
            // A pixel that escapes exactly at MaxIter still counts as escaped; only a larger count
            // means never.
            const bool escapes = count <= c.maxIter;
            escaped += escapes;
            ASSERT_EQ(exr.n[at], escapes ? count + kBias : 0xffffffffu) << i << "," << j;
            ASSERT_GE(exr.nf[at], 0.0f);
            ASSERT_LT(exr.nf[at], 1.0f);
            if (!escapes) {
                ASSERT_EQ(exr.nf[at], 0.0f);
            }
            const std::uint32_t pixel = png.pixels[at];
            // Rounding undoes the storage as a half: up to 1 a half is off by at most 2^-12, which
            // times 255 is about 0.06, far less than the 0.5 that would change the byte.
            ASSERT_EQ(std::lround(exr.r[at] * 255), pixel >> 16 & 0xff) << i << "," << j;
            ASSERT_EQ(std::lround(exr.g[at] * 255), pixel >> 8 & 0xff) << i << "," << j;
            ASSERT_EQ(std::lround(exr.b[at] * 255), pixel & 0xff) << i << "," << j;
        }
    }
    EXPECT_GT(escaped, 100);
    EXPECT_EQ(exr.iterations, c.maxIter);
    EXPECT_EQ(exr.bias, static_cast<int>(kBias));
    EXPECT_EQ(exr.location.rfind("Re: ", 0), 0u) << exr.location;
    EXPECT_NE(exr.location.find("Iterations: " + std::to_string(c.maxIter)), std::string::npos);
}

// The two y bounds differ only far past the 16 or so digits of a double: as doubles both would be
// 1 and the plane would have no height. The string therefore goes whole to the command and to
// parseDeepView.
const char* const kDeepNearI =
    "5e-101,5.5e-100,1,1.0000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000004";

// Both passes are run with default and with smooth colours. countsOf hands renderInputs no Julia
// constant, so the Julia case's --jx and --jy must be the ones renderInputs gives by itself.
INSTANTIATE_TEST_SUITE_P(
    Exr, ExrOutput,
    testing::Values(
        ExrCase{
            "DefaultColours", {"--maxiter", "100"}, false, kMandelbrot, 100, "-2.1,0.9,-1.2,1.2"},
        ExrCase{"SmoothJulia",
                {"--type", "julia", "--jx", "-0.5", "--jy", "0.5", "--maxiter", "300", "--colour",
                 "smooth", "--view", "-1.6,1.6,-1.2,1.2"},
                false,
                kJulia,
                300,
                "-1.6,1.6,-1.2,1.2"},
        ExrCase{"DeepSmooth",
                {"--deep", "--maxiter", "2000", "--colour", "smooth", "--view", kDeepNearI},
                true,
                kMandelbrot,
                2000,
                kDeepNearI},
        ExrCase{"DeepDefaultColours",
                {"--deep", "--maxiter", "2000", "--view", kDeepNearI},
                true,
                kMandelbrot,
                2000,
                kDeepNearI}),
    caseName);

// The channels N0 and N1 (the biased count's low and high halves) of a picture whose MaxIter
// passes what N holds, and its Iterations as the digits Kalles Fraktaler writes past an int.
struct SplitExr {
    std::vector<std::uint32_t> n0, n1;
    std::string iterations;
};

SplitExr readSplitExr(const std::string& name) {
    Imf::InputFile file(name.c_str());
    EXPECT_EQ(file.header().channels().findChannel("N"), nullptr);
    const auto pixels = static_cast<std::size_t>(kSize.width) * kSize.height;
    SplitExr exr{std::vector<std::uint32_t>(pixels), std::vector<std::uint32_t>(pixels), {}};
    Imf::FrameBuffer buffer;
    for (auto [channel, plane] : {std::pair{"N0", &exr.n0}, std::pair{"N1", &exr.n1}}) {
        EXPECT_EQ(file.header().channels().findChannel(channel)->type, Imf::UINT);
        buffer.insert(channel, Imf::Slice(Imf::UINT, reinterpret_cast<char*>(plane->data()), 4,
                                          4 * kSize.width));
    }
    file.setFrameBuffer(buffer);
    file.readPixels(file.header().dataWindow().min.y, file.header().dataWindow().max.y);
    // Looked up as a string here, where readExr expects an int; an int attribute would leave the
    // text empty and fail the comparison with maxIter.
    if (const auto* a = file.header().findTypedAttribute<Imf::StringAttribute>("Iterations"))
        exr.iterations = a->value();
    return exr;
}

// Past 2^32 - 1026 each count is split, (0xffffffff, 0xffffffff) for a pixel that never escaped:
// outside the cardioid, where every pixel escapes soon, and inside it, where none does, at
// 5,000,000,000 and at the largest MaxIter.
TEST(ExrOutput, SplitsCountsPastThirtyTwoBitsIntoNZeroAndNOne) {
    QTemporaryDir dir;
    for (const char* maxIter : {"5000000000", "9223372036854775807"}) {
        for (const char* view : {"0.45,0.75,-0.1125,0.1125", "-0.2,-0.1,-0.0375,0.0375"}) {
            QProcess process;
            process.start(FRACTAL_RENDER, {"--deep", "--maxiter", maxIter, "--view", view, "--size",
                                           "64x48", "-o", dir.filePath("s.exr")});
            ASSERT_TRUE(process.waitForFinished(-1));
            ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            const SplitExr exr = readSplitExr(dir.filePath("s.exr").toStdString());
            EXPECT_EQ(exr.iterations, maxIter);
            DeepInputs in;
            in.maxIter = std::stoll(maxIter);
            std::vector<std::int64_t> counts(exr.n0.size());
            deepCounts(
                *parseDeepView(view), in, [](int) {},
                [&](int i, int j, std::int64_t n) {
                    // Row by row like the EXR planes, so one index serves both sides of the
                    // comparison.
                    counts[static_cast<std::size_t>(j) * kSize.width + i] = n;
                },
                {0, kSize});
            for (std::size_t at = 0; at < counts.size(); ++at) {
                // N1 is widened before the shift, which 32 bits could not hold. A count of 2^32 is
                // stored as N1 = 1 and N0 = 1024.
                const std::uint64_t n = std::uint64_t{exr.n1[at]} << 32 | exr.n0[at];
                // The bias is added in unsigned arithmetic because a signed sum could overflow
                // near the second MaxIter, 2^63 - 1.
                ASSERT_EQ(n, counts[at] < neverEscapedCount(in.maxIter)
                                 ? std::uint64_t(counts[at]) + kBias
                                 : ~std::uint64_t{0})
                    << view << " " << at;
            }
        }
    }
}

// A film's frames are EXR files too, each with its own frame's MaxIter and location.
TEST(ExrFilm, WritesAFileAFrame) {
    QTemporaryDir dir;
    QProcess process;
    process.start(FRACTAL_RENDER,
                  {"--film", "2", "--maxiter", "50", "--maxiter-to", "400", "--size", "64x48",
                   "--view", kDeepNearI, "-o", dir.filePath("f%05d.exr")});
    ASSERT_TRUE(process.waitForFinished(-1));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Frames are numbered from 0 and %05d pads to five digits. The first frame has the MaxIter of
    // --maxiter, the last that of --maxiter-to; readExr also checks each frame's size and
    // channels.
    EXPECT_EQ(readExr(dir.filePath("f00000.exr").toStdString()).iterations, 50);
    const ExrFile last = readExr(dir.filePath("f00001.exr").toStdString());
    EXPECT_EQ(last.iterations, 400);
    EXPECT_NE(last.location.find("Zoom: "), std::string::npos);
}

} // namespace
