#include "sources/satnogs_db_newest.h"

#include <algorithm>
#include <string_view>

#include "sources/frame_classifier.h"

namespace kx {

long KeepNewestSatnogsDbRecords(std::vector<SatnogsDbFrame>& frames, long records) {
    // The order RouteSatnogsDbFrames routes them in, read from the newest end.
    std::stable_sort(
        frames.begin(), frames.end(),
        [](const SatnogsDbFrame& a, const SatnogsDbFrame& b) { return a.time > b.time; });
    long total = 0;
    std::size_t keptEnd = frames.size();  // the frames from here on are dropped
    std::vector<std::string_view> groupHexes;
    for (std::size_t begin = 0; begin < frames.size();) {
        std::size_t end = begin + 1;
        while (end < frames.size() && frames[end].time == frames[begin].time) ++end;
        // The distinct telemetry frames of this time, each a record.
        groupHexes.clear();
        for (std::size_t i = begin; i < end; ++i) {
            const std::string_view hex = frames[i].hex;
            const bool telemetry = IsTelemetryLength((hex.size() + 1) / 2, SourceKind::File);
            if (telemetry &&
                std::find(groupHexes.begin(), groupHexes.end(), hex) == groupHexes.end())
                groupHexes.push_back(hex);
        }
        const long before = total;
        total += static_cast<long>(groupHexes.size());
        if (before < records && total > records) {
            // Only some records of this time fit: their frames stay, the others go.
            groupHexes.resize(static_cast<std::size_t>(records - before));
            const auto firstDropped =
                std::stable_partition(frames.begin() + static_cast<std::ptrdiff_t>(begin),
                                      frames.begin() + static_cast<std::ptrdiff_t>(end),
                                      [&](const SatnogsDbFrame& frame) {
                                          return std::find(groupHexes.begin(), groupHexes.end(),
                                                           frame.hex) != groupHexes.end();
                                      });
            keptEnd = static_cast<std::size_t>(firstDropped - frames.begin());
        } else if (before >= records && keptEnd == frames.size()) {
            keptEnd = begin;
        }
        begin = end;
    }
    frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(keptEnd), frames.end());
    return total;
}

}  // namespace kx
