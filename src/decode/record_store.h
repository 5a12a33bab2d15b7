#pragma once
// Telemetry records and the fixed store that holds the records of the current load.

#include <array>
#include <string>
#include <vector>

#include "decode/channel_table.h"

namespace kx {

struct TelemetryRecord {
    std::array<double, kChannelCount> ChannelValues{};
    std::string RxTimestamp;   // reception time, as the frame source gave it
    std::string ObcTimestamp;  // on-board time, "YYYY-MM-DD hh:mm:ss" or empty
};

// Records are numbered 1 to kCapacity; 1 to RecordCount belong to the current load. Slots
// above RecordCount may still hold records of an earlier load.
class RecordStore {
public:
    static constexpr int kCapacity = 10000;

    RecordStore() : records_(kCapacity) {}

    int RecordCount = 0;
    // Telemetry frames of the current load that found the store full and were not decoded.
    long long FramesNotStored = 0;

    bool IsFull() const { return RecordCount >= kCapacity; }
    bool HasSlot(int n) const { return n >= 1 && n <= kCapacity; }

    // Slot n, 1 to kCapacity.
    TelemetryRecord& At(int n) { return records_.at(static_cast<std::size_t>(n - 1)); }
    const TelemetryRecord& At(int n) const { return records_.at(static_cast<std::size_t>(n - 1)); }

private:
    std::vector<TelemetryRecord> records_;
};

}  // namespace kx
