#pragma once
// Splits the fixes of a run into passes and lines, by the one pass rule that --passes and the
// Passes tab follow too: in reception-time order, a fix received more than the pass gap after
// the one before it begins a new pass. A line ends where the track crosses the antimeridian
// (±180°), so that no line runs across the whole map. A pass is held back until it ends, so
// that its shape and extent are known when it is announced; a pass longer than kHeldFixes
// fixes is announced then and the rest handed on as it comes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "track/track_fix.h"

namespace kx {

// The pass gap unless --pass-gap names another: 10 minutes.
inline constexpr std::int64_t kDefaultPassGapMillis = 600'000;

// The one pass rule (tracks, --passes, the Passes tab): taken in reception-time order, a
// reception more than `gapMillis` after the one before it begins a new pass; exactly the gap
// stays in the pass.
inline bool BeginsNewPass(std::int64_t previousMillis, std::int64_t nextMillis,
                          std::int64_t gapMillis) {
    return nextMillis - previousMillis > gapMillis;
}

// Puts fixes in the order their passes are split in: by reception time, fixes of the same
// time in the order they came; a fix without a reception time stays right after the fix that
// came before it (at the start when none did).
void SortForPasses(std::vector<TrackFix>& fixes);

// A pass with one fix is a point; one without an antimeridian crossing a single line.
// A pass that reaches kHeldFixes fixes before it ends is announced as lines.
enum class PassShape { Point, Line, Lines };

struct PassInfo {
    long number = 0;  // from 1
    PassShape shape = PassShape::Line;
    const TrackFix* first = nullptr;
    // The last fix and the count are known at the start unless the pass outgrew kHeldFixes;
    // at the pass's end they always are.
    const TrackFix* last = nullptr;
    long fixes = 0;
};

// A point of a line: a fix, or a point where the line meets the antimeridian (no fix).
struct TrackPoint {
    double longitude;
    double latitude;
    double altitudeKm;
    const TrackFix* fix;  // null for a crossing point
};

class TrackListener {
public:
    virtual ~TrackListener() = default;
    virtual void BeginPass(const PassInfo& pass) = 0;
    virtual void AddPoint(const TrackPoint& point) = 0;
    // The line ends at the antimeridian; the next point starts a new line of the same pass.
    virtual void BreakLine() = 0;
    virtual void EndPass(const PassInfo& pass) = 0;
};

// Where a line from `from` to `to` meets the antimeridian, going the short way round: the
// longitude it leaves at (+180 or -180; the next line starts at the opposite one), latitude
// and altitude interpolated along the longitude. Nothing when it does not cross.
struct Crossing {
    double leavesAt;
    double latitude;
    double altitudeKm;
};
std::optional<Crossing> AntimeridianCrossing(const TrackFix& from, const TrackFix& to);

class PassSplitter {
public:
    static constexpr std::size_t kHeldFixes = 4096;

    explicit PassSplitter(TrackListener& listener, std::int64_t gapMillis = kDefaultPassGapMillis)
        : listener_(listener), gapMillis_(gapMillis) {}

    // Takes the next fix, in the order of SortForPasses. A fix without a reception time stays
    // in the pass it follows, and the gap is measured from the fix with a time before it.
    void Add(TrackFix fix);
    // Ends the last pass.
    void Finish();

    long Passes() const { return passes_; }

private:
    void StartPass(TrackFix fix);
    void EndPass();
    // Announces the held pass with `shape` and hands on its fixes; `whole` when the pass
    // ended while held.
    void Release(PassShape shape, bool whole);
    // Hands `fix` on after `previous` (null at a pass's start), with the crossing between.
    void Emit(const TrackFix* previous, const TrackFix& fix);

    TrackListener& listener_;
    std::int64_t gapMillis_;
    std::optional<std::int64_t> lastMillis_;  // of the last fix with a reception time
    long passes_ = 0;
    bool inPass_ = false;
    bool holding_ = false;      // the pass's shape is not known yet
    bool heldCrosses_ = false;  // the held pass crosses the antimeridian
    PassShape shape_ = PassShape::Line;
    std::vector<TrackFix> held_;
    TrackFix first_;
    TrackFix last_;
    long fixes_ = 0;
};

}  // namespace kx
