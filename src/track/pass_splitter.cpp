#include "track/pass_splitter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kx {

namespace {

TrackPoint PointOf(const TrackFix& fix) {
    return {fix.longitude, fix.latitude, fix.altitudeKm, &fix};
}

}  // namespace

std::optional<Crossing> AntimeridianCrossing(const TrackFix& from, const TrackFix& to) {
    const double step = to.longitude - from.longitude;
    if (std::fabs(step) <= 180) return std::nullopt;
    // A step of more than half the world the one way is the short way round the other way:
    // 179 -> -179 goes east over +180, -179 -> 179 west over -180.
    const bool eastward = step < 0;
    const double leavesAt = eastward ? 180 : -180;
    const double unwrappedTo = to.longitude + (eastward ? 360 : -360);
    const double span = unwrappedTo - from.longitude;
    const double along = span == 0 ? 0 : (leavesAt - from.longitude) / span;
    // The latitude to the six decimals of the channel, as the fixes have it.
    const double latitude = from.latitude + along * (to.latitude - from.latitude);
    return Crossing{leavesAt, std::round(latitude * 1e6) / 1e6,
                    from.altitudeKm + along * (to.altitudeKm - from.altitudeKm)};
}

void SortForPasses(std::vector<TrackFix>& fixes) {
    // Each fix's place: its reception time, or that of the last fix with one before it.
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    order.reserve(fixes.size());
    std::int64_t time = std::numeric_limits<std::int64_t>::min();
    bool sorted = true;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        if (fixes[i].receptionMillis) {
            sorted = sorted && *fixes[i].receptionMillis >= time;
            time = *fixes[i].receptionMillis;
        }
        order.emplace_back(time, i);
    }
    // A run in time order, as most are, needs nothing moved.
    if (sorted) return;
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TrackFix> inOrder;
    inOrder.reserve(fixes.size());
    for (const auto& [placeTime, index] : order) inOrder.push_back(std::move(fixes[index]));
    fixes = std::move(inOrder);
}

namespace {

// A fix on the antimeridian lies on both of its sides: it is written on the side of the fix
// before it in the pass (for the pass's first fix, the side of the one after it), so that no
// line holds it alone on the far side of a crossing.
void TakeSideOf(TrackFix& onMeridian, const TrackFix& neighbour) {
    if (std::fabs(onMeridian.longitude) != 180 || neighbour.longitude == 0) return;
    onMeridian.longitude = neighbour.longitude > 0 ? 180 : -180;
}

}  // namespace

void PassSplitter::Add(TrackFix fix) {
    const bool gap = inPass_ && fix.receptionMillis && lastMillis_ &&
                     BeginsNewPass(*lastMillis_, *fix.receptionMillis, gapMillis_);
    if (fix.receptionMillis) lastMillis_ = fix.receptionMillis;
    if (gap) EndPass();
    if (!inPass_) {
        StartPass(std::move(fix));
        return;
    }
    ++fixes_;
    TakeSideOf(fix, holding_ ? held_.back() : last_);
    if (holding_ && held_.size() == 1) {
        TakeSideOf(held_[0], fix);
        first_.longitude = held_[0].longitude;
    }
    if (holding_) {
        heldCrosses_ = heldCrosses_ || AntimeridianCrossing(held_.back(), fix).has_value();
        held_.push_back(std::move(fix));
        if (held_.size() >= kHeldFixes) Release(PassShape::Lines, false);
        return;
    }
    Emit(&last_, fix);
    last_ = std::move(fix);
}

void PassSplitter::Finish() {
    if (inPass_) EndPass();
}

void PassSplitter::StartPass(TrackFix fix) {
    ++passes_;
    inPass_ = true;
    holding_ = true;
    heldCrosses_ = false;
    fixes_ = 1;
    first_ = fix;
    held_.clear();
    held_.push_back(std::move(fix));
}

void PassSplitter::EndPass() {
    if (holding_) {
        const PassShape shape = held_.size() == 1 ? PassShape::Point
                                : heldCrosses_    ? PassShape::Lines
                                                  : PassShape::Line;
        Release(shape, true);
    }
    listener_.EndPass({passes_, shape_, &first_, &last_, fixes_});
    inPass_ = false;
}

void PassSplitter::Release(PassShape shape, bool whole) {
    holding_ = false;
    shape_ = shape;
    listener_.BeginPass(
        {passes_, shape, &first_, whole ? &held_.back() : nullptr, whole ? fixes_ : 0});
    for (std::size_t i = 0; i < held_.size(); ++i) Emit(i > 0 ? &held_[i - 1] : nullptr, held_[i]);
    last_ = std::move(held_.back());
    held_.clear();
}

void PassSplitter::Emit(const TrackFix* previous, const TrackFix& fix) {
    if (previous) {
        if (const auto crossing = AntimeridianCrossing(*previous, fix)) {
            // The crossing point on both sides, unless the fix itself lies on the meridian.
            if (crossing->leavesAt != previous->longitude ||
                crossing->latitude != previous->latitude) {
                listener_.AddPoint(
                    {crossing->leavesAt, crossing->latitude, crossing->altitudeKm, nullptr});
            }
            listener_.BreakLine();
            if (-crossing->leavesAt != fix.longitude || crossing->latitude != fix.latitude) {
                listener_.AddPoint(
                    {-crossing->leavesAt, crossing->latitude, crossing->altitudeKm, nullptr});
            }
        }
    }
    listener_.AddPoint(PointOf(fix));
}

}  // namespace kx
