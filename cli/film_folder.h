#pragma once

#include "cli/film_job.h"

#include <string>

namespace fractal {

struct RenderJob;

// The file in the frames' folder that says which film its frames belong to.
inline constexpr const char* kFilmDescriptionName = ".fractal-film";

// Every parameter of the film that changes a frame's pixels, one a line, each exactly as given
// but for two that name files: the target is the exact view its location gives at the film's
// size, and a palette the colours its file holds. Nothing that leaves the pixels as they are
// (--frames, --threads, --kernel, --plain, --allow-memory) is in it, so that every range of a
// split film has the same description, and two films draw the same frames exactly when their
// descriptions are the same bytes. A palette that cannot be read throws its error.
std::string filmDescription(const RenderJob& job);

// Claims the folder the pattern's frames go to for the film of this description, before any
// frame is looked at, so that a frame on disk is known to be the film's own. Cheap whatever the
// film's length: one small file read, and only when the folder has no description yet, one
// listing of it that stops at the first frame name, and one file written.
// - The folder's description is the same bytes: the film resumes, and whole frames are kept.
// - It has none, nor any file the pattern could name as a frame: the description is written
//   whole and linked into place only where no other is, so of processes starting at once with
//   different films exactly one claims the folder and the others find its description.
// - Anything else throws Error naming the folder: another film's description, a damaged one,
//   frames without one (from an earlier version, or whose description was deleted).
// Returns false where the description cannot be written (a missing folder, a read-only one):
// the film goes on, keeping no frame, and each frame succeeds or fails on its own.
bool claimFilmFolder(const FramePattern& pattern, const std::string& description);

} // namespace fractal
