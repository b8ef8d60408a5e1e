#pragma once

#include "engine/view.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every text the programs show a user, but for the engine's own three (engine/error.h), deep
// mode's (deep/deep_error.h: deep/ raises them and may not lean on the platform) and the help,
// which each program keeps with its options.
namespace fractal {

// The text an error is shown with: a "." is added when the last byte sorts above ".", so
// messages already ending in punctuation are left alone; an empty message stays empty.
std::string errorBoxText(std::string_view message);

// An error as a command prints it on standard error, as GNU tools do: the program's name, then
// the message as the error box shows it.
std::string commandErrorText(std::string_view program, std::string_view message);
// A usage error as a command prints it: the program's name and the message as it is, then a
// second line that points to --help.
std::string usageErrorText(std::string_view program, std::string_view message);

namespace messages {

// Files. Names are given back byte for byte, as they were spelled.
std::string cannotCreateFile(std::string_view name);
inline constexpr const char* kStreamWriteError = "Stream write error";
inline constexpr const char* kOutOfMemory = "Out of memory";
std::string cannotReadFile(std::string_view name);

// Palette files (docs/colour.md).
std::string notAPaletteLine(std::string_view name, int line, std::string_view text);
std::string noPaletteColours(std::string_view name);
std::string noLocationInPicture(std::string_view name);

// Pictures.
std::string pictureTooWide(PictureSize size, int longestRow);
std::string noMemoryForPicture(PictureSize size);
// A deep render refused before it starts, by its estimate.
std::string deepNeedsMemory(std::int64_t bytes, std::int64_t available);
std::string tooLargeForBmp(PictureSize size);

// Numbers as typed.
std::string notAFloat(std::string_view text);

// The window's progress bar while a render runs: how long it will still take.
std::string timeLeft(double seconds);
// The window's notes over the picture about how deep the default arithmetic reaches.
inline constexpr const char* kPastTheDoubleFloor =
    "This view is finer than the default arithmetic resolves: neighbouring pixels fall on the "
    "same number. Tick Deep to zoom further.";
inline constexpr const char* kDeeperThanDoubles =
    "This view is deeper than the default arithmetic reaches. Press Render to start again from "
    "the preset, or tick Deep to stay.";
inline constexpr const char* kAxisCollapsed =
    "This view is finer than the default arithmetic resolves: a whole side of it falls on one "
    "number, so the picture is one colour. Go back with Alt+Left, or tick Deep to zoom further.";
// MaxIter typed as a whole number larger than the window's 32 bits hold.
std::string maxIterOutOfRange(std::string_view text);
// How much finer a view is than its type's preset, given as the power of ten: "×25", "×3.2e57".
std::string magnification(double log10Ratio);

// The command's usage errors.
std::string unknownOptions(const std::vector<std::string>& names);
std::string unexpectedValueAfter(std::string_view option);
std::string missingValueAfter(std::string_view option);
std::string unexpectedArgument(std::string_view argument);
std::string unknownType(std::string_view name);
std::string notAnInteger(std::string_view text);
std::string notAnIterationLimit(std::string_view text);
// Deep mode's MaxIter past the largest int64.
std::string iterationLimitTooLarge(std::string_view text);
// A film's MaxIter past the default mode's, which its shallow frames take.
std::string filmIterationLimitTooLarge(std::int64_t maxIter);
std::string notAView(std::string_view text);
std::string notARectangle(std::string_view text);
std::string notASize(std::string_view text);
std::string notAThreadCount(std::string_view text);
std::string tooManyThreads(std::string_view text, int most);
inline constexpr const char* kNoOutputFile = "No output file: give -o FILE.bmp";
std::string notAPictureName(std::string_view name);
std::string unknownColouring(std::string_view text);
std::string notADensity(std::string_view text);
std::string notAnOffset(std::string_view text);
inline constexpr const char* kDeepOptionsNeedDeep =
    "--location, --print-location, --verify and --allow-memory need --deep";
std::string notAPixelCount(std::string_view text);
inline constexpr const char* kIgnoreNeedsLocation = "--ignore-unsupported needs --location or --to";
std::string unknownLocationFormat(std::string_view text);
std::string kernelNotRun(std::string_view name, std::string_view available);
std::string notADecimal(std::string_view option, std::string_view text);
std::string notADecimalView(std::string_view text);
// A decimal deep mode refuses to read, why being the limit it passes: the text is not given back,
// as it may be millions of digits long.
std::string decimalRefused(std::string_view what, std::string_view why);
std::string notAnOrderedView(std::string_view text);
inline constexpr const char* kViewOrLocation = "Give either --view or --location, not both";
inline constexpr const char* kPixelsDisagree = "Pixels disagree with the check in ball arithmetic";
// Deep mode's pixels whose count nothing proved, for the command and the window's note.
std::string unprovenPixels(std::int64_t count);
inline constexpr const char* kFilmOptionsNeedFilm =
    "--to, --from, --frames, --maxiter-to and --print-jobs need --film";
inline constexpr const char* kNoFilmTarget = "A film needs a target: give --to FILE.kfr or --view";
inline constexpr const char* kToOrView = "Give either --to or --view, not both";
inline constexpr const char* kNotInAFilm =
    "--zoom, --location, --print-view, --print-location and --verify do not apply to a film";
inline constexpr const char* kTargetOutOfReach =
    "The film's target is not a smaller view inside its start view";
std::string notAFrameCount(std::string_view text);
std::string notAFrameRange(std::string_view text, int frameCount);
std::string notAJobCount(std::string_view text);
std::string notAFramePattern(std::string_view name);
std::string frameFailed(int frame, std::string_view why);
std::string framesFailed(const std::vector<int>& frames);
std::string framesUnproven(const std::vector<int>& frames);
// A film's folder that is not free for it: another film's description, whose first line that
// differs from this film's begins with key; a damaged one; a frame with no description.
std::string folderHoldsAnotherFilm(std::string_view folder, std::string_view description,
                                   std::string_view key);
std::string damagedFilmDescription(std::string_view folder, std::string_view description);
std::string framesWithoutDescription(std::string_view folder, std::string_view frame);

} // namespace messages

} // namespace fractal
