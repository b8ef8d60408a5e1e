#include "cli/film_folder.h"

#include "cli/colour_job.h"
#include "cli/options.h"
#include "deep/deep_view.h"
#include "engine/error.h"
#include "platform/messages.h"
#include "platform/palette_file.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fractal {

namespace {

constexpr std::string_view kHeader = "fractal-render film\n";
constexpr std::string_view kEnd = "end\n";
constexpr std::string_view kLastLine = "\nend\n"; // the end line after another

// A text on one line, as a key's value: a backslash and a line break escaped.
std::string oneLine(std::string_view text) {
    std::string line;
    for (const char c : text) {
        if (c == '\\' || c == '\n')
            line += '\\';
        line += c == '\n' ? 'n' : c;
    }
    return line;
}

void addLine(std::string& text, std::string_view key, std::string_view value) {
    text.append(key).append(" ").append(oneLine(value)).append("\n");
}

// The folder the frames go to, and the names there that could be frames: the leading text, any
// digits, then the trailing text up to its first slash (a frame number in a folder's name makes
// that folder the frame's).
struct FrameFolder {
    std::string path; // ending in a slash
    std::string leading;
    std::string trailing;
};

FrameFolder frameFolder(const FramePattern& pattern) {
    const std::size_t slash = pattern.before.rfind('/');
    FrameFolder folder;
    folder.path = slash == std::string::npos ? "./" : pattern.before.substr(0, slash + 1);
    folder.leading = slash == std::string::npos ? pattern.before : pattern.before.substr(slash + 1);
    folder.trailing = pattern.after.substr(0, pattern.after.find('/'));
    return folder;
}

// The name within the folder, its percent signs doubled, as -o would give it from there.
std::string nameInFolder(const FramePattern& pattern) {
    const auto escaped = [](std::string_view text) {
        std::string result;
        for (const char c : text)
            result.append(c == '%' ? "%%" : std::string(1, c));
        return result;
    };
    const std::size_t slash = pattern.before.rfind('/');
    const std::string_view leading = std::string_view(pattern.before).substr(slash + 1);
    const std::string field =
        pattern.width > 0 ? "%0" + std::to_string(pattern.width) + "d" : std::string("%d");
    return escaped(leading) + field + escaped(pattern.after);
}

bool isFrameName(std::string_view name, const FrameFolder& folder) {
    const std::size_t fixed = folder.leading.size() + folder.trailing.size();
    if (name.size() <= fixed || !name.starts_with(folder.leading) ||
        !name.ends_with(folder.trailing))
        return false;
    const std::string_view number = name.substr(folder.leading.size(), name.size() - fixed);
    return number.find_first_not_of("0123456789") == std::string_view::npos;
}

// The first name in the folder that the pattern could have given a frame. A folder that cannot
// be listed holds none this film could keep or replace.
std::optional<std::string> firstFrameName(const FrameFolder& folder) {
    DIR* dir = opendir(folder.path.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        if (isFrameName(entry->d_name, folder)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

enum class Found { kNone, kSame, kOther, kDamaged };

// What the description file holds against ours: read no further than ours and a little more,
// so that a huge file costs no more than a small one.
Found readDescription(const std::string& path, const std::string& ours, std::string& theirs) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return Found::kNone;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        return Found::kDamaged;
    }
    const std::size_t limit = ours.size() + 4096;
    theirs.assign(limit, '\0');
    std::size_t length = 0;
    while (length < limit) {
        const ssize_t got = read(fd, theirs.data() + length, limit - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    close(fd);
    theirs.resize(length);
    if (theirs == ours)
        return Found::kSame;
    const bool whole = length < limit ? theirs.ends_with(kLastLine) : true;
    return theirs.starts_with(kHeader) && whole ? Found::kOther : Found::kDamaged;
}

// The key of the line that starts at from.
std::string keyAt(const std::string& text, std::size_t from) {
    return text.substr(from, text.find_first_of(" \n", from) - from);
}

// The key of the first line where the two differ. Where one has a line the other lacks (a
// palette, a Julia origin), that line's key: the other's key there is found further on.
std::string firstDifference(const std::string& ours, const std::string& theirs) {
    std::size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at])
        ++at;
    const std::size_t start = at == 0 ? std::string::npos : ours.rfind('\n', at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    const std::string ourKey = keyAt(ours, from);
    const std::string theirKey = from < theirs.size() ? keyAt(theirs, from) : ourKey;
    if (ourKey.empty()) // theirs goes on past our end
        return theirKey.empty() ? std::string("end") : theirKey;
    const bool theirsHasMore = theirs.find("\n" + ourKey + " ", from) != std::string::npos;
    return ourKey == theirKey || !theirsHasMore ? ourKey : theirKey;
}

enum class Written { kClaimed, kTaken, kFailed };

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The description, written whole and on disk under a temporary name, then linked to its own
// name, which fails where one is already: the first process to link claims the folder. A file
// system without hard links (FAT) has it renamed into place instead, and read back.
Written writeDescription(const FrameFolder& folder, const std::string& path,
                         const std::string& ours) {
    std::string temporary = folder.path + kFilmDescriptionName + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Written::kFailed;
    const bool written = fchmod(fd, 0644) == 0 && writeAll(fd, ours) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    Written outcome = Written::kFailed;
    if (written && closed) {
        if (link(temporary.c_str(), path.c_str()) == 0)
            outcome = Written::kClaimed;
        else if (errno == EEXIST)
            outcome = Written::kTaken;
        else if ((errno == EPERM || errno == EOPNOTSUPP) &&
                 rename(temporary.c_str(), path.c_str()) == 0)
            outcome = Written::kTaken; // read back, as another process may have renamed its own
    }
    unlink(temporary.c_str());
    return outcome;
}

} // namespace

std::string filmDescription(const RenderJob& job) {
    const FilmRequest& request = *job.film;
    const Film& film = request.film;
    std::string text(kHeader);
    addLine(text, "type", job.type == kJulia ? "julia" : "mandelbrot");
    if (job.type == kJulia)
        addLine(text, "origin", job.jx + "," + job.jy);
    addLine(text, "from", viewText(film.start));
    addLine(text, "to", viewText(film.target));
    addLine(text, "frames", std::to_string(film.frameCount));
    addLine(text, "maxiter",
            std::to_string(film.maxIterFrom) + ".." + std::to_string(film.maxIterTo));
    addLine(text, "deep", request.allDeep ? "every frame" : "past the doubles");
    addLine(text, "size",
            std::to_string(job.options.size.width) + "x" + std::to_string(job.options.size.height));
    const Colouring colouring = colouringOf(job.colour);
    addLine(text, "colour", colouring.smooth ? "smooth" : "default");
    if (colouring.palette) {
        const std::string palette = paletteText(*colouring.palette);
        for (std::size_t at = 0; at < palette.size();) {
            const std::size_t end = std::min(palette.find('\n', at), palette.size());
            addLine(text, "palette", std::string_view(palette).substr(at, end - at));
            at = end + 1;
        }
    }
    addLine(text, "name", nameInFolder(request.pattern));
    text += kEnd;
    return text;
}

bool claimFilmFolder(const FramePattern& pattern, const std::string& description) {
    const FrameFolder folder = frameFolder(pattern);
    const std::string path = folder.path + kFilmDescriptionName;
    // Twice at most: a description found missing and then taken by another process is read
    // again, and one is never removed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string theirs;
        switch (readDescription(path, description, theirs)) {
        case Found::kSame:
            return true;
        case Found::kOther:
            throw Error(messages::folderHoldsAnotherFilm(folder.path, path,
                                                         firstDifference(description, theirs)));
        case Found::kDamaged:
            throw Error(messages::damagedFilmDescription(folder.path, path));
        case Found::kNone:
            break;
        }
        // A process that claimed the folder meanwhile may have written a frame already: its
        // description, read again, speaks for that frame.
        if (const std::optional<std::string> frame = firstFrameName(folder)) {
            if (readDescription(path, description, theirs) != Found::kNone)
                continue;
            throw Error(messages::framesWithoutDescription(folder.path, folder.path + *frame));
        }
        const Written written = writeDescription(folder, path, description);
        if (written != Written::kTaken)
            return written == Written::kClaimed;
    }
    return false;
}

} // namespace fractal
