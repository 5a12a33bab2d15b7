#pragma once
// Frames fetched from SatNOGS DB, handed to the router as a SatNOGS CSV export of the same
// frames is read with the SatNOGS reader: oldest first, one record per distinct time and
// frame. Each frame keeps its observer, the station that heard it; the copies of one frame
// with the same time from other observers are routed after it, as further receptions.

#include <string>
#include <vector>

#include "sources/frame_router.h"
#include "sources/frame_source.h"

namespace kx {

struct SatnogsDbFrame {
    std::string time;      // "YYYY-MM-DD hh:mm:ss", UTC, as the export's lines have it
    std::string hex;       // the frame in hex, as the export's lines have it
    std::string observer;  // the station, such as "N0CALL-JN58"
};

// What the routing found.
struct SatnogsDbRouted {
    long distinct = 0;        // distinct time and frame
    long observerCopies = 0;  // copies from further observers
};

// Routes `frames` (in the order of the pages, newest first) from the oldest to the newest.
// The router must have a dedupe whose window is at least 0: the further observers' copies are
// found heard again by it and become receptions. Writes the session log's lines for them.
SatnogsDbRouted RouteSatnogsDbFrames(FrameRouter& router, std::vector<SatnogsDbFrame>& frames,
                                     const std::string& source);

// The frames fetched from SatNOGS DB as a run's source: Feed routes them as
// RouteSatnogsDbFrames does.
class SatnogsDbSource : public FrameSource {
public:
    SatnogsDbSource(std::vector<SatnogsDbFrame>& frames, std::string source)
        : frames_(frames), source_(std::move(source)) {}

    std::size_t ExpectedFrames() const override { return frames_.size(); }
    std::string Names() const override { return "SatNOGS DB, " + source_; }
    Failure Feed(FrameRouter& router, SourceRun& /*run*/) override {
        routed_ = RouteSatnogsDbFrames(router, frames_, source_);
        return {};
    }
    const SatnogsDbRouted& Routed() const { return routed_; }

private:
    std::vector<SatnogsDbFrame>& frames_;
    std::string source_;
    SatnogsDbRouted routed_;
};

// "2022-11-09T07:53:16Z", "2022-11-09T07:53:16.123456+02:00": the time in UTC as an export
// writes it ("2022-11-09 07:53:16"), or empty for a text that is no such time.
std::string SatnogsDbTimeText(std::string_view iso);

}  // namespace kx
