/*
 * Builds the map's track from a record store: fixes are sorted as for passes and fed to a
 * PassSplitter, and TrackCollector turns its callbacks into MapTrack points and line starts. Each
 * pass or break starts a new line at the current point count, and each point carries the chosen
 * channel's value of its fix's record, with the track's minimum and maximum kept along the way.
 */
#include "ui/map_track.h"

#include <algorithm>

#include "archive/track_sink.h"
#include "track/pass_splitter.h"

namespace kx {

namespace {

// Keeps what the splitter hands on as lines of points.
class TrackCollector : public TrackListener {
public:
    TrackCollector(MapTrack& track, const RecordStore& store, int channel)
        : track_(track), store_(store), channel_(static_cast<std::size_t>(channel)) {}

    void BeginPass(const PassInfo& /*pass*/) override { StartLine(); }
    void AddPoint(const TrackPoint& point) override {
        // A point without a fix takes the last fix's value (0 before any), record 0, and leaves
        // minimum and maximum unchanged.
        double value = lastValue_;
        int record = 0;
        if (point.fix) {
            record = static_cast<int>(point.fix->record);
            value = store_.At(record).ChannelValues[channel_];
            // The first fix sets both minimum and maximum.
            if (track_.fixes++ == 0) track_.minValue = track_.maxValue = value;
            track_.minValue = std::min(track_.minValue, value);
            track_.maxValue = std::max(track_.maxValue, value);
            lastValue_ = value;
        }
        track_.points.push_back({point.longitude, point.latitude, value, record});
    }
    void BreakLine() override { StartLine(); }
    void EndPass(const PassInfo& /*pass*/) override {}

private:
    void StartLine() { track_.lineStarts.push_back(static_cast<int>(track_.points.size())); }

    MapTrack& track_;
    const RecordStore& store_;
    std::size_t channel_;
    double lastValue_ = 0;
};

}  // namespace

MapTrack BuildMapTrack(const RecordStore& store, int channel) {
    MapTrack track;
    TrackCollector collector(track, store, channel);
    // Split as the track files and the Passes tab split them.
    std::vector<TrackFix> fixes;
    // Records are numbered from 1 to RecordCount.
    for (int n = 1; n <= store.RecordCount(); ++n) {
        if (auto fix = TrackFixOf(store.At(n), n)) fixes.push_back(std::move(*fix));
    }
    SortForPasses(fixes);
    PassSplitter splitter(collector);
    for (TrackFix& fix : fixes) splitter.Add(std::move(fix));
    splitter.Finish();
    return track;
}

}  // namespace kx
