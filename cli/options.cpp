#include "cli/options.h"

#include "platform/number_text.h"

#include <array>
#include <string_view>

namespace fractal {

namespace {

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
    kOutput,
    kDeep,
    kLocation,
    kPrintLocation,
    kVerify,
    kOptionCount
};

struct Option {
    std::string_view shortName; // one letter, or none
    std::string_view longName;
    bool takesValue;
};

constexpr std::array<Option, kOptionCount> kOptions = {{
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
    {"o", "output", true},
    {"", "deep", false},
    {"", "location", true},
    {"", "print-location", false},
    {"", "verify", true},
}};

constexpr std::string_view kDescription =
    "Renders the Mandelbrot set or a filled Julia set to a BMP file, pixel for pixel as the "
    "Fractal window draws it.\n";

constexpr std::string_view kOptionsHelp = R"(
Options:
  -h, --help                    Displays help on commandline options.
  -v, --version                 Displays version information.
  --type <type>                 mandelbrot (default) or julia.
  --maxiter <n>                 Iteration limit (default 30).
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
                                only print.
  --size <WxH>                  Picture size (default 500x400); zoom rectangles
                                stay in 500x400 pixels.
  --threads <n>                 Threads that compute, up to 1024 (default:
                                every core).
  --plain                       Compute one pixel at a time on one thread, the
                                reference the fast path equals.
  -o, --output <file>           The file to write: a PNG when its name ends in
                                .png, a BMP otherwise; - writes the BMP to
                                standard output.
  --deep                        Deep mode: every number of --view, --jx and
                                --jy is the exact decimal as typed, at any
                                depth; --print-view prints exact decimals.
  --location <file.kfr>         Deep mode: start from the Re, Im and Zoom of a
                                location file (and its Iterations, unless
                                --maxiter is given).
  --print-location              Deep mode: print the final view as a location
                                file; without -o, only print.
  --verify <n>                  Deep mode: after the render, iterate n pixels
                                directly at two precisions and report how many
                                agree; exit 1 if one disagrees.
)";

static_assert(kMaxThreads == 1024, "the help text names the limit");

// The command line as options with their values and other arguments, read by the usual rules:
// --name value, --name=value, -o value, -ovalue, -o=value, switches run together (-hv), and
// "--" ending the options. A lone "-" is an argument.
class CommandLine {
  public:
    explicit CommandLine(const std::vector<std::string>& arguments) {
        bool optionsEnded = false;
        for (auto at = arguments.begin() + 1; at < arguments.end(); ++at) {
            const std::string_view argument = *at;
            if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                positional_.emplace_back(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument[1] == '-') {
                const std::string_view name = argument.substr(2, argument.find('=') - 2);
                if (const auto id = find(name, &Option::longName))
                    readValue(*id, argument, at, arguments.end());
            } else {
                readShortOptions(argument, at, arguments.end());
            }
        }
    }

    // The last problem met, else every unknown option at once.
    std::string error() const {
        if (!error_.empty() || unknown_.empty())
            return error_;
        if (unknown_.size() == 1)
            return "Unknown option '" + unknown_.front() + "'.";
        std::string names;
        for (const std::string& name : unknown_)
            names += (names.empty() ? "" : ", ") + name;
        return "Unknown options: " + names + ".";
    }

    bool isSet(OptionId id) const { return given_[id]; }
    // The last value given, as later options override earlier ones.
    std::string value(OptionId id, std::string fallback = {}) const {
        return values_[id].empty() ? fallback : values_[id].back();
    }
    const std::vector<std::string>& values(OptionId id) const { return values_[id]; }
    const std::vector<std::string>& positional() const { return positional_; }

  private:
    using Iterator = std::vector<std::string>::const_iterator;

    std::optional<OptionId> find(std::string_view name, std::string_view Option::*field) {
        for (int id = 0; id < kOptionCount; ++id) {
            if (kOptions[id].*field == name) {
                given_[id] = true;
                return static_cast<OptionId>(id);
            }
        }
        unknown_.emplace_back(name);
        return std::nullopt;
    }

    // The value after "=", or the next argument whatever it is.
    void readValue(OptionId id, std::string_view argument, Iterator& at, Iterator end) {
        const auto assign = argument.find('=');
        if (!kOptions[id].takesValue) {
            if (assign != std::string_view::npos)
                error_ =
                    "Unexpected value after '" + std::string(argument.substr(0, assign)) + "'.";
        } else if (assign != std::string_view::npos) {
            values_[id].emplace_back(argument.substr(assign + 1));
        } else if (++at == end) {
            --at;
            error_ = "Missing value after '" + std::string(argument) + "'.";
        } else {
            values_[id].push_back(*at);
        }
    }

    // One letter each; the first that takes a value takes the rest of the argument, or the next.
    void readShortOptions(std::string_view argument, Iterator& at, Iterator end) {
        std::optional<OptionId> last;
        for (std::size_t k = 1; k < argument.size(); ++k) {
            last = find(argument.substr(k, 1), &Option::shortName);
            if (!last)
                continue;
            const bool assigned = k + 1 < argument.size() && argument[k + 1] == '=';
            if (kOptions[*last].takesValue) {
                if (k + 1 == argument.size())
                    break;
                values_[*last].emplace_back(argument.substr(assigned ? k + 2 : k + 1));
                return;
            }
            if (assigned)
                break;
        }
        if (last)
            readValue(*last, argument, at, end);
    }

    std::array<bool, kOptionCount> given_{};
    std::array<std::vector<std::string>, kOptionCount> values_;
    std::vector<std::string> positional_;
    std::vector<std::string> unknown_;
    std::string error_;
};

// Splits at each separator; an empty text is one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// The blanks a command-line number may carry around it: ASCII and Latin-1 white space.
bool isBlank(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= '\t' && byte <= '\r') || byte == ' ' || byte == 0x85 || byte == 0xa0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<int> readInt(std::string_view text) {
    return strToInt(fromLatin1(text));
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

std::optional<PixelRect> parseZoom(std::string_view text) {
    const auto c =
        fourNumbers<int>(text, [](std::string_view part) { return readInt(trimmed(part)); });
    return c ? std::optional(PixelRect{(*c)[0], (*c)[1], (*c)[2], (*c)[3]}) : std::nullopt;
}

// Each number read exactly. A number beyond a double reads as infinite, which the render
// reports as the overflow it is.
std::optional<View> parseView(std::string_view text) {
    const auto b = fourNumbers<double>(text, readDouble);
    return b ? std::optional(View{(*b)[0], (*b)[1], (*b)[2], (*b)[3], true}) : std::nullopt;
}

std::string readDeepOptions(const CommandLine& line, RenderJob& job) {
    DeepRequest deep;
    deep.view = line.value(kView);
    deep.location = line.value(kLocation);
    deep.printLocation = line.isSet(kPrintLocation);
    deep.maxIterGiven = line.isSet(kMaxIter);
    if (line.isSet(kVerify)) {
        const auto samples = readInt(line.value(kVerify));
        if (!samples || *samples < 0)
            return "Not a pixel count: " + line.value(kVerify);
        deep.verifySamples = *samples;
    }
    job.deep = std::move(deep);
    return deepUsageError(job);
}

} // namespace

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments result;
    result.helpText = "Usage: " + arguments.front() + " [options]\n" + std::string(kDescription) +
                      std::string(kOptionsHelp);
    const CommandLine line(arguments);
    if (const std::string error = line.error(); !error.empty()) {
        result.usageError = error;
        return result;
    }
    if (line.isSet(kHelp)) {
        result.answer = result.helpText;
        return result;
    }
    if (line.isSet(kVersion)) {
        result.answer = "fractal-render " FRACTAL_VERSION "\n";
        return result;
    }
    if (!line.positional().empty()) {
        result.usageError = "Unexpected argument: " + line.positional().front();
        return result;
    }

    // The first usage error ends the reading.
    const auto usage = [&result](const std::string& error) {
        result.usageError = error;
        return result;
    };
    RenderJob job;
    const std::string typeName = line.value(kType, "mandelbrot");
    if (typeName != "mandelbrot" && typeName != "julia")
        return usage("Unknown type: " + typeName);
    job.type = typeName == "julia" ? kJulia : kMandelbrot;

    const std::string maxIterText = line.value(kMaxIter, "30");
    const auto maxIterValue = readInt(maxIterText);
    if (!maxIterValue)
        return usage("Not an integer: " + maxIterText);
    job.maxIter = *maxIterValue;

    // Read when the render starts, as the window reads them, a failure being the render's.
    job.jx = line.value(kJx, "-0.5");
    job.jy = line.value(kJy, "0.5");

    if (line.isSet(kView) && !line.isSet(kDeep)) {
        job.view = parseView(line.value(kView));
        if (!job.view)
            return usage("Not a view xmin,xmax,ymin,ymax: " + line.value(kView));
    }
    job.printView = line.isSet(kPrintView);

    for (const std::string& text : line.values(kZoom)) {
        const auto rect = parseZoom(text);
        if (!rect)
            return usage("Not a rectangle x0,y0,x1,y1: " + text);
        job.zooms.push_back(*rect);
    }

    const std::string sizeText = line.value(kSize, "500x400");
    const std::vector<std::string_view> sizeParts = split(sizeText, 'x');
    const auto width = readInt(sizeParts[0]);
    const auto height = sizeParts.size() > 1 ? readInt(sizeParts[1]) : std::nullopt;
    if (sizeParts.size() != 2 || !(width > 0) || !(height > 0))
        return usage("Not a size WxH: " + sizeText);
    job.options.size = {*width, *height};

    const std::string threadsText = line.value(kThreads, "0");
    const auto threadCount = readInt(threadsText);
    if (!threadCount || *threadCount < 0)
        return usage("Not a thread count: " + threadsText);
    if (*threadCount > kMaxThreads)
        return usage("Too many threads: " + threadsText + " (at most " +
                     std::to_string(kMaxThreads) + ")");
    job.options.threads = *threadCount;
    job.options.plain = line.isSet(kPlain);

    if (line.isSet(kDeep)) {
        if (const std::string error = readDeepOptions(line, job); !error.empty())
            return usage(error);
    } else if (line.isSet(kLocation) || line.isSet(kPrintLocation) || line.isSet(kVerify)) {
        return usage("--location, --print-location and --verify need --deep");
    }

    job.output = line.value(kOutput);
    if (job.output.empty() && !job.printView &&
        !(job.deep && (job.deep->printLocation || job.deep->verifySamples > 0)))
        return usage("No output file: give -o FILE.bmp");

    result.job = std::move(job);
    return result;
}

} // namespace fractal
