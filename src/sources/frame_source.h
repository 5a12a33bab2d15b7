#pragma once
// Where a run's frames come from: files read through, a KISS server listened to. A source hands
// each frame to the frame router, which decodes it and tells the run's outputs; the run around
// it (archive/archive_run.h) is the same for every source. A new source is one more class.

#include <cstddef>
#include <string>
#include <vector>

#include "sources/frame_router.h"
#include "util/failure.h"

namespace kx {

// What the run offers its source while the source feeds it.
class SourceRun {
public:
    virtual ~SourceRun() = default;

    // Reports a line for the user (what became of a connection); the program adds its name.
    virtual void Report(const std::string& line) = 0;

    // Asked after each frame, and at least once a second while a source waits for one: true
    // when the run must end (an output failed, a stop signal came). The run also reports what
    // its outputs have to say by then.
    virtual bool Stopping() = 0;
};

class FrameSource {
public:
    virtual ~FrameSource() = default;

    // Whether the frames are received as they come, for as long as the run lasts: each record
    // is then made lasting and shown at once (a database committed, a line printed after the
    // commit) instead of all together at the end, when the source has been read through.
    virtual bool Live() const { return false; }

    // Gets ready before any output is opened: the files to read become the session's
    // selection, a live log's folder is checked. Fails with why the run cannot start.
    virtual Failure Prepare(Session& /*session*/) { return {}; }

    // About how many frames the source holds, so that room is made for them; 0 when unknown.
    virtual std::size_t ExpectedFrames() const { return 0; }

    // What is read, for texts that name it (the suggested limits' comment).
    virtual std::string Names() const = 0;

    // Hands every frame to `router` until there are none left, `run` says stop, or it fails;
    // returns why it failed.
    virtual Failure Feed(FrameRouter& router, SourceRun& run) = 0;
};

}  // namespace kx
