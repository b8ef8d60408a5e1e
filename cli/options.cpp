/*
 * Turns the command line into a Command: text to print, a usage error or a RenderJob ready to run.
 * CommandLine matches the arguments against the option table; a fixed series of readers then fills
 * one job, a group of options at a time, and the first to return a message ends the reading. The
 * order counts, since later readers use what earlier ones stored: a film's target needs the
 * picture's size and MaxIter, and the output check needs to know what is only printed. Deep mode's
 * numbers stay as text, while the default mode's view becomes doubles here.
 */
#include "cli/options.h"

#include "cli/command_line.h"
#include "cli/picture_output.h"
#include "deep/location.h"
#include "platform/messages.h"
#include "platform/number_text.h"
#include "platform/usable_cores.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace fractal {

namespace {

// The enumerators index kOptions, so an option must stand at the same place in both: kOutput is
// 13, and so is the row of o, output. kOptionCount stays last, as it sizes the table. A row
// forgotten at the end still compiles, since std::array fills the rest with empty entries.
enum OptionId {
    kHelp,
    kVersion,
    kType,
    kMaxIter,
    kJx,
    kJy,
    kView,
    kZoom,
    kPrintView,
    kSize,
    kThreads,
    kPlain,
    kKernel,
    kOutput,
    kDeep,
    kLocation,
    kPrintLocation,
    kIgnoreUnsupported,
    kVerify,
    kAllowMemory,
    kFilm,
    kTo,
    kFrom,
    kFrames,
    kMaxIterTo,
    kPrintJobs,
    kColour,
    kPalette,
    kDensity,
    kOffset,
    kPrintPalette,
    kOptionCount
};

// A row holds the short name, the long name and whether a value follows; the fourth flag, set for
// print-location alone, lets its value be left out.
constexpr std::array<OptionName, kOptionCount> kOptions = {{
    {"h", "help", false},
    {"v", "version", false},
    {"", "type", true},
    {"", "maxiter", true},
    {"", "jx", true},
    {"", "jy", true},
    {"", "view", true},
    {"", "zoom", true},
    {"", "print-view", false},
    {"", "size", true},
    {"", "threads", true},
    {"", "plain", false},
    {"", "kernel", true},
    {"o", "output", true},
    {"", "deep", false},
    {"", "location", true},
    {"", "print-location", false, true},
    {"", "ignore-unsupported", false},
    {"", "verify", true},
    {"", "allow-memory", false},
    {"", "film", true},
    {"", "to", true},
    {"", "from", true},
    {"", "frames", true},
    {"", "maxiter-to", true},
    {"", "print-jobs", true},
    {"", "colour", true},
    {"", "palette", true},
    {"", "density", true},
    {"", "offset", true},
    {"", "print-palette", false},
}};

constexpr std::string_view kDescription =
    "Renders the Mandelbrot set or a filled Julia set to a BMP or PNG file, pixel for\n"
    "pixel as the Fractal window draws it.\n";

// Kept in step with kOptions and the readers by hand: the defaults named here, such as 30 and
// 500x400, are written again where the options are read. The text opens with a line break, which
// leaves an empty line after kDescription.
constexpr std::string_view kOptionsHelp = R"(
Options:
  -h, --help                    Displays help on commandline options.
  -v, --version                 Displays version information.
  --type <type>                 mandelbrot (default) or julia.
  --maxiter <n>                 Iteration limit, 0 or more (default 30).
  --jx <x>                      Julia origin, real part (default -0.5).
  --jy <y>                      Julia origin, imaginary part (default 0.5).
  --view <xmin,xmax,ymin,ymax>  Start from this view of the plane instead of
                                the type's preset; each number is read exactly.
  --zoom <x0,y0,x1,y1>          Zoom into the pixel rectangle with corners (x0,
                                y0) and (x1, y1), as a mouse drag would; repeat
                                to zoom again.
  --print-view                  Print the final view, after --view and every
                                --zoom, as a --view argument, each number the
                                shortest that reads back the same; without -o,
                                only print; to standard error when standard
                                output takes the picture.
  --size <WxH>                  Picture size (default 500x400); zoom rectangles
                                stay in 500x400 pixels.
  --threads <n>                 Threads that compute, up to 1024 (default, or
                                0: every core the process may use).
  --plain                       Compute one pixel at a time on one thread, the
                                reference the fast path equals.
  --kernel <name>               The lanes that compute: scalar, avx2, avx512 or
                                neon (default: the widest this processor runs).
  -o, --output <file>           The file to write: a PNG when its name ends in
                                .png, an EXR of the colours and the raw counts
                                when it ends in .exr, a BMP when it ends in .bmp
                                or has no extension; - writes the BMP to
                                standard output, as /dev/stdout does.
  --deep                        Deep mode: every number of --view, --jx and
                                --jy is the exact decimal as typed, at any
                                depth; --print-view prints exact decimals;
                                every count is proven, and a pixel nothing
                                proves is blue: exit 3 after writing.
  --location <file.kfr>         Deep mode: start from the Re, Im and Zoom of a
                                location file (and its Iterations, unless
                                --maxiter is given), of a Fraktaler 3 parameter
                                file (a name ending in .toml), or of the
                                location a PNG picture carries.
  --print-location[=kfr|f3]     Deep mode: print the final view as a location
                                file, Kalles Fraktaler's .kfr (kfr, the
                                default) or a Fraktaler 3 parameter file (f3);
                                without -o, only print.
  --ignore-unsupported          Read a --location or --to file whose lines ask
                                for what Fractal does not draw (another
                                formula, a rotation, a stretch), drawing the
                                Mandelbrot set unrotated there instead of
                                refusing the file.
  --verify <n>                  Deep mode: after the render, check n pixels in
                                ball arithmetic at twice the precision that
                                proved each and report how many agree; exit 1
                                if one disagrees.
  --allow-memory                Deep mode: render even when the estimate of
                                the memory the picture and its reference orbit
                                need is more than this computer has available.
  --film <frames>               Render a zoom of this many frames, from --from
                                down to --to or --view, each frame to the -o
                                name with its number put in for %d or %05d;
                                frames already whole on disk are kept when the
                                folder's .fractal-film describes this film,
                                and another film's folder is refused.
  --to <file.kfr>               The film's target location (and its Iterations
                                as the last frame's MaxIter).
  --from <xmin,xmax,ymin,ymax>  The film's start view, exact decimals (default:
                                the type's preset).
  --frames <A..B>               Render only frames A to B of the film.
  --maxiter-to <n>              The last frame's MaxIter; MaxIter grows from
                                --maxiter linearly in the log of the zoom.
  --print-jobs <n>              Print n ranges A..B for --frames, one a line,
                                that split the film's frames (or --frames) into
                                jobs of about equal cost, timed on small
                                pictures of its frames; render nothing.
  --colour <rule>               default (the window's colours) or smooth: a
                                palette's colours at the continuous count.
  --palette <name|file>         Colour by a palette: a built-in one (classic,
                                fire, ocean, grey) or a palette file.
  --density <n>                 Counts per cycle through the palette (default
                                64, or the file's).
  --offset <n>                  Counts added before the palette is cycled.
  --print-palette               Print the palette as a palette file; without
                                -o, only print.
)";

static_assert(kMaxThreads == 1024, "the help text names the limit");

std::optional<int> readInt(std::string_view text) {
    return strToInt(fromLatin1(text));
}

// Deep mode's MaxIter: what readInt reads, else decimal digits up to the largest int64.
std::optional<std::int64_t> readLargeCount(std::string_view text, bool& pastRange) {
    pastRange = false;
    if (const std::optional<int> small = readInt(text))
        return small;
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    // from_chars takes neither blanks nor a plus sign, so they are dropped first: " +5000000000"
    // becomes 5000000000. A minus sign it does take, which is why the first character is tested
    // for a digit below.
    text.remove_prefix(first + (text[first] == '+' ? 1 : 0));
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Shape before size: from_chars runs through the digits even when the value overflows, so
    // 9223372036854775808 passes here and is then reported as past the range, while the same
    // digits with an x after them are no number. text.empty() comes first because a lone + leaves
    // nothing for text[0] to read.
    if (text.empty() || end != text.data() + text.size() || !std::isdigit(text[0]))
        return std::nullopt;
    pastRange = error == std::errc::result_out_of_range;
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// Four comma-separated numbers, each read by `read`, which gives an optional.
template <typename Number, typename Read>
std::optional<std::array<Number, 4>> fourNumbers(std::string_view text, Read read) {
    const std::vector<std::string_view> parts = split(text, ',');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<Number, 4> numbers;
    for (int k = 0; k < 4; ++k) {
        const std::optional<Number> value = read(parts[k]);
        if (!value)
            return std::nullopt;
        numbers[k] = *value;
    }
    return numbers;
}

// Checks the spelling alone: negative numbers and corners in either order pass on to the drags.
std::optional<PixelRect> parseZoom(std::string_view text) {
    const auto c =
        fourNumbers<int>(text, [](std::string_view part) { return readInt(withoutBlanks(part)); });
    return c ? std::optional(PixelRect{(*c)[0], (*c)[1], (*c)[2], (*c)[3]}) : std::nullopt;
}

// Each number read exactly, as --jx reads its own. A number beyond a double reads as infinite,
// which the render reports as the overflow it is; "nan" and "inf" are no numbers.
std::optional<View> parseView(std::string_view text) {
    // No order is asked of the bounds here, unlike readDecimalView, which refuses a view whose
    // bounds are out of order.
    const auto b = fourNumbers<double>(text, readDouble);
    return b ? std::optional(View{(*b)[0], (*b)[1], (*b)[2], (*b)[3], true}) : std::nullopt;
}

// Each reader takes one group of options into the job; a text is the usage error that ends the
// reading.
using Problem = std::optional<std::string>;

// What is drawn: the type, MaxIter and the Julia origin.
Problem readFractal(const CommandLine& line, RenderJob& job) {
    // Comes first among the readers: readFilmStart picks its preset by job.type, and
    // readFilmTarget starts from job.maxIter.
    const std::string typeName = line.value(kType, "mandelbrot");
    if (typeName != "mandelbrot" && typeName != "julia")
        return messages::unknownType(typeName);
    job.type = typeName == "julia" ? kJulia : kMandelbrot;

    const std::string maxIterText = line.value(kMaxIter, "30");
    // Deep pictures count up to the largest int64; the default mode and films, an int.
    bool pastRange = false;
    // 5000000000 is read with --deep alone but refused with --deep --film, where the limits are
    // kept as int. The second arm is converted by hand, since the two optionals would otherwise
    // give the expression no common type.
    const std::optional<std::int64_t> maxIterValue =
        line.isSet(kDeep) && !line.isSet(kFilm) ? readLargeCount(maxIterText, pastRange)
                                                : std::optional<std::int64_t>(readInt(maxIterText));
    // Tested before the empty result, because a count past the range also comes back empty and
    // would be reported as no integer.
    if (pastRange)
        return messages::iterationLimitTooLarge(maxIterText);
    if (!maxIterValue)
        return messages::notAnInteger(maxIterText);
    if (*maxIterValue < 0)
        return messages::notAnIterationLimit(maxIterText);
    job.maxIter = *maxIterValue;

    // A text that is no number is the usage error deep mode reports for it; a number beyond a
    // double is the render's overflow, as the window's is.
    job.jx = line.value(kJx, "-0.5");
    job.jy = line.value(kJy, "0.5");
    // The value read is thrown away: the job keeps the text, which is read again for the render.
    // With --deep or --film the check is left to deepUsageError.
    if (!line.isSet(kDeep) && !line.isSet(kFilm))
        for (const auto& [name, text] : {std::pair{"--jx", job.jx}, std::pair{"--jy", job.jy}})
            if (!readDouble(text))
                return messages::notADecimal(name, text);
    return std::nullopt;
}

// Where: the starting view, the drags from it, and whether the view is printed. Deep mode
// reads its view itself, exactly.
Problem readView(const CommandLine& line, RenderJob& job) {
    // With --film, --view is the film's target and is read by readFilmTarget; job.view stays
    // empty.
    if (line.isSet(kView) && !line.isSet(kDeep) && !line.isSet(kFilm)) {
        job.view = parseView(line.value(kView));
        if (!job.view)
            return messages::notAView(line.value(kView));
    }
    job.printView = line.isSet(kPrintView);
    // The drags are kept in the order given, as a later rectangle is drawn on the view the earlier
    // ones left.
    for (const std::string& text : line.values(kZoom)) {
        const auto rect = parseZoom(text);
        if (!rect)
            return messages::notARectangle(text);
        job.zooms.push_back(*rect);
    }
    return std::nullopt;
}

// How: the picture's size, the threads, the reference loop.
Problem readPass(const CommandLine& line, RenderJob& job) {
    const std::string sizeText = line.value(kSize, "500x400");
    const std::vector<std::string_view> sizeParts = split(sizeText, 'x');
    const auto width = readInt(sizeParts[0]);
    const auto height = sizeParts.size() > 1 ? readInt(sizeParts[1]) : std::nullopt;
    // An empty optional compares less than a number, so !(width > 0) refuses both a side that is
    // no number and one of 0 or less. The count of parts also refuses a third side, as in
    // 500x400x3.
    if (sizeParts.size() != 2 || !(width > 0) || !(height > 0))
        return messages::notASize(sizeText);
    job.options.size = {*width, *height};

    const std::string threadsText = line.value(kThreads, "0");
    const auto threadCount = readInt(threadsText);
    if (!threadCount || *threadCount < 0)
        return messages::notAThreadCount(threadsText);
    if (*threadCount > kMaxThreads)
        return messages::tooManyThreads(threadsText, kMaxThreads);
    // From here on threads is a real count: the 0 that stands for the usable cores has been
    // replaced.
    job.options.threads = *threadCount > 0 ? *threadCount : usableCores();
    job.options.plain = line.isSet(kPlain);
    // Left unset without the option, which leaves the choice to the render. An unknown name and a
    // kernel this processor cannot run get the same message, which lists those it can.
    if (line.isSet(kKernel)) {
        const std::string name = line.value(kKernel);
        const std::optional<Kernel> kernel = kernelNamed(name);
        const std::vector<Kernel> available = availableKernels();
        if (!kernel || std::find(available.begin(), available.end(), *kernel) == available.end())
            return messages::kernelNotRun(name, kernelNames());
        job.options.kernel = kernel;
    }
    return std::nullopt;
}

Unsupported unsupportedOf(const CommandLine& line) {
    return line.isSet(kIgnoreUnsupported) ? Unsupported::kIgnore : Unsupported::kRefuse;
}

// Deep mode: its view and origin kept as typed, to be read exactly, and what it prints and checks.
Problem readDeep(const CommandLine& line, RenderJob& job) {
    // Stored before the film returns below, because a film may use --allow-memory without --deep,
    // as its deep frames are found later.
    job.allowMemory = line.isSet(kAllowMemory);
    if (line.isSet(kIgnoreUnsupported) && !line.isSet(kLocation) && !line.isSet(kTo))
        return messages::kIgnoreNeedsLocation;
    // job.deep stays empty here; readFilm turns --deep into allDeep.
    if (line.isSet(kFilm)) // a film decides frame by frame
        return std::nullopt;
    if (!line.isSet(kDeep)) {
        if (line.isSet(kLocation) || line.isSet(kPrintLocation) || line.isSet(kVerify) ||
            line.isSet(kAllowMemory))
            return messages::kDeepOptionsNeedDeep;
        return std::nullopt;
    }
    DeepRequest deep;
    deep.view = line.value(kView);
    deep.location = line.value(kLocation);
    deep.printLocation = line.isSet(kPrintLocation);
    // The default also stands in when the option is not given, so the check below passes for a
    // plain --deep.
    const std::string format = line.value(kPrintLocation, "kfr");
    if (format != "kfr" && format != "f3")
        return messages::unknownLocationFormat(format);
    deep.printFormat = format == "f3" ? LocationFormat::kF3 : LocationFormat::kKfr;
    deep.unsupported = unsupportedOf(line);
    deep.maxIterGiven = line.isSet(kMaxIter);
    // 0 is taken and means no check: readOutput counts --verify as work of its own only above 0,
    // so --verify 0 alone still needs -o.
    if (line.isSet(kVerify)) {
        const auto samples = readInt(line.value(kVerify));
        if (!samples || *samples < 0)
            return messages::notAPixelCount(line.value(kVerify));
        deep.verifySamples = *samples;
    }
    // Stored before the check, since deepUsageError looks at the job as a whole; an empty string
    // from it means no error.
    job.deep = std::move(deep);
    if (std::string error = deepUsageError(job); !error.empty())
        return error;
    return std::nullopt;
}

// A view of exact decimals in order, or the usage error naming the text.
Problem readDecimalView(const std::string& text, DeepView& view) {
    std::optional<DeepView> read;
    // A text can fail in two ways: parseDeepView throws an Error for a number it refuses, and
    // returns nothing for a text that is not a view. view is written only after both have been
    // passed and the order checked, so a failure leaves it as it was.
    try {
        read = parseDeepView(text);
    } catch (const Error& error) {
        return messages::decimalRefused("a view", error.what());
    }
    if (!read)
        return messages::notADecimalView(text);
    if (!isOrdered(*read))
        return messages::notAnOrderedView(text);
    view = *read;
    return std::nullopt;
}

// The film's start: --from, else the type's preset.
Problem readFilmStart(const CommandLine& line, const RenderJob& job, Film& film) {
    if (!line.isSet(kFrom)) {
        applyPreset(film.start, job.type);
        return std::nullopt;
    }
    return readDecimalView(line.value(kFrom), film.start);
}

// The film's target, --to or --view, and its MaxIter: --maxiter-to, else the location's
// Iterations, else --maxiter all the way.
Problem readFilmTarget(const CommandLine& line, const RenderJob& job, Film& film) {
    // Exactly one of the two must be given. Inside, the two are alike, so --to set means both
    // were, and otherwise neither was.
    if (line.isSet(kTo) == line.isSet(kView))
        return line.isSet(kTo) ? messages::kToOrView : messages::kNoFilmTarget;
    film.maxIterFrom = static_cast<int>(job.maxIter); // readInt's, for a film
    // The weakest source first, overwritten by the stronger ones below: --maxiter 1000 with a
    // file's 50000 Iterations ends at 50000, and --maxiter-to 20000 makes it 20000.
    film.maxIterTo = job.maxIter;
    if (line.isSet(kTo)) {
        // An Error thrown for the file is not caught here: it leaves parseArguments and reaches
        // main, which exits with 1 rather than the usage error's 2.
        const Location location = readLocationOrPicture(line.value(kTo), unsupportedOf(line));
        film.target = locationView(location, job.options.size);
        if (location.iterations)
            film.maxIterTo = *location.iterations;
        // Only a file's Iterations can pass an int, as a film's --maxiter and --maxiter-to come
        // through readInt. The file's count is tested even when --maxiter-to replaces it below.
        if (film.maxIterTo > std::numeric_limits<int>::max())
            return messages::filmIterationLimitTooLarge(film.maxIterTo);
    } else if (Problem problem = readDecimalView(line.value(kView), film.target)) {
        return problem;
    }
    if (line.isSet(kMaxIterTo)) {
        const auto maxIterTo = readInt(line.value(kMaxIterTo));
        if (!maxIterTo)
            return messages::notAnInteger(line.value(kMaxIterTo));
        if (*maxIterTo < 0)
            return messages::notAnIterationLimit(line.value(kMaxIterTo));
        film.maxIterTo = *maxIterTo;
    }
    return std::nullopt;
}

// --frames A..B within the film, else every frame.
Problem readFrameRange(const CommandLine& line, FilmRequest& request) {
    const int count = request.film.frameCount;
    request.first = 0;
    request.last = count - 1;
    if (!line.isSet(kFrames))
        return std::nullopt;
    const std::string text = line.value(kFrames);
    const std::size_t dots = text.find("..");
    // Without dots the whole text is read as A and B stays empty, so a lone 5 is refused.
    const auto first = readInt(std::string_view(text).substr(0, dots));
    const auto last =
        dots == std::string::npos ? std::nullopt : readInt(std::string_view(text).substr(dots + 2));
    // A may equal B, for a single frame. For a film of 100 frames 0..99 is the widest range;
    // keeping B below the count also lets runFilm's loop step past it without overflow.
    if (!first || !last || *first < 0 || *first > *last || *last >= count)
        return messages::notAFrameRange(text, count);
    request.first = *first;
    request.last = *last;
    return std::nullopt;
}

// A film: how many frames, from where to where, which of them, and whether all go deep.
Problem readFilm(const CommandLine& line, RenderJob& job) {
    if (!line.isSet(kFilm)) {
        for (const int option : {kTo, kFrom, kFrames, kMaxIterTo, kPrintJobs})
            if (line.isSet(option))
                return messages::kFilmOptionsNeedFilm;
        return std::nullopt;
    }
    for (const int option : {kZoom, kLocation, kPrintView, kPrintLocation, kVerify})
        if (line.isSet(option))
            return messages::kNotInAFilm;
    // The check runs on a copy because job.deep must stay empty for a film: frameJob copies the
    // job, and a deep request left in it would send default-mode frames to deep mode.
    RenderJob probe = job; // deep frames read the Julia origin exactly
    probe.deep = DeepRequest{};
    if (std::string error = deepUsageError(probe); !error.empty())
        return error;
    FilmRequest request;
    const auto frames = readInt(line.value(kFilm));
    if (!frames || *frames < 2)
        return messages::notAFrameCount(line.value(kFilm));
    request.film.frameCount = *frames;
    // The order matters: the range needs the frame count stored above, and reaches needs both ends
    // of the zoom.
    if (Problem problem = readFilmStart(line, job, request.film))
        return problem;
    if (Problem problem = readFilmTarget(line, job, request.film))
        return problem;
    if (Problem problem = readFrameRange(line, request))
        return problem;
    if (!reaches(request.film.start, request.film.target))
        return messages::kTargetOutOfReach;
    request.allDeep = line.isSet(kDeep);
    if (line.isSet(kPrintJobs)) {
        const auto jobs = readInt(line.value(kPrintJobs));
        // 0 is refused because it is the field's value for a film that is rendered, not split.
        if (!jobs || *jobs < 1)
            return messages::notAJobCount(line.value(kPrintJobs));
        request.printJobs = *jobs;
    }
    // Stored only once complete but for the pattern, which readOutput adds.
    job.film = std::move(request);
    return std::nullopt;
}

// How counts become colours: the rule and the palette, read when the picture is made.
Problem readColour(const CommandLine& line, RenderJob& job) {
    ColourRequest& colour = job.colour;
    const std::string rule = line.value(kColour, "default");
    if (rule != "default" && rule != "smooth")
        return messages::unknownColouring(rule);
    colour.smooth = rule == "smooth";
    // Not looked at here, so a palette that cannot be read is an error of the render, not of
    // usage.
    colour.palette = line.value(kPalette);
    // Left unset without the option, so that a palette file's own density can stand.
    if (line.isSet(kDensity)) {
        const std::optional<double> density = readDouble(line.value(kDensity));
        // 0 and negative densities are refused, as is a number beyond a double, which reads as
        // infinite.
        if (!density || !(*density > 0) || std::isinf(*density))
            return messages::notADensity(line.value(kDensity));
        colour.density = density;
    }
    if (line.isSet(kOffset)) {
        const std::optional<double> offset = readDouble(line.value(kOffset));
        // Unlike a density, an offset may be 0 or negative.
        if (!offset || std::isinf(*offset))
            return messages::notAnOffset(line.value(kOffset));
        colour.offset = offset;
    }
    colour.printPalette = line.isSet(kPrintPalette);
    return std::nullopt;
}

// Where to: the file, unless the view or location is only printed, the picture only checked or
// the film only split.
Problem readOutput(const CommandLine& line, RenderJob& job) {
    job.output = line.value(kOutput);
    const bool onlyText = job.printView ||
                          (job.deep && (job.deep->printLocation || job.deep->verifySamples > 0)) ||
                          (job.film && job.film->printJobs > 0) || job.colour.printPalette;
    if (job.output.empty() && !onlyText)
        return messages::kNoOutputFile;
    if (!pictureFormat(job.output))
        return messages::notAPictureName(job.output);
    // A film that is only split may leave out -o, and its pattern then stays empty.
    if (job.film && !job.output.empty()) {
        // The standard output name - holds no frame number, so a film cannot be sent there.
        const std::optional<FramePattern> pattern = parseFramePattern(job.output);
        if (!pattern)
            return messages::notAFramePattern(job.output);
        job.film->pattern = *pattern;
    }
    return std::nullopt;
}

} // namespace

std::string kernelNames() {
    std::string names;
    for (const Kernel kernel : availableKernels())
        names += (names.empty() ? "" : ", ") + std::string(kernelName(kernel));
    return names;
}

Command parseArguments(const std::vector<std::string>& arguments) {
    const CommandLine line(kOptions, arguments);
    // Comes before --help, so a malformed command line is reported even when help is asked for.
    if (std::string error = line.error(); !error.empty())
        return UsageError{std::move(error)};
    // Help wins over --version and over stray arguments.
    if (line.isSet(kHelp))
        return Answer{"Usage: " + arguments.front() + " [options]\n" + std::string(kDescription) +
                      std::string(kOptionsHelp) +
                      "\nKernels this processor runs: " + kernelNames() + ".\n"};
    // FRACTAL_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    if (line.isSet(kVersion))
        return Answer{"fractal-render " FRACTAL_VERSION "\n"};
    if (!line.positional().empty())
        return UsageError{messages::unexpectedArgument(line.positional().front())};

    RenderJob job;
    // The list is the order of the readers and cannot be shuffled freely: readFilm uses the type
    // and MaxIter from readFractal and the size from readPass, and readOutput looks at what the
    // view, deep, film and colour readers stored. A problem found stops the loop, so one usage
    // error is reported however many there are.
    for (const auto read :
         {readFractal, readView, readPass, readDeep, readFilm, readColour, readOutput})
        if (Problem problem = read(line, job))
            return UsageError{std::move(*problem)};
    return job;
}

} // namespace fractal
