#pragma once
// Telemetry records and the fixed store that holds the records of the current load.

#include <array>
#include <stdexcept>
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

    // Room for every slot is taken at once, so that a slot never moves; a slot's memory is
    // first touched when the slot is first used.
    RecordStore() { records_.reserve(kCapacity); }

    int RecordCount = 0;
    // Telemetry frames of the current load that found the store full and were not decoded.
    long long FramesNotStored = 0;

    bool IsFull() const { return RecordCount >= kCapacity; }
    bool HasSlot(int n) const { return n >= 1 && n <= kCapacity; }

    // Slot n, 1 to kCapacity; std::out_of_range for any other n. A slot never written holds
    // an empty record (all values 0, both texts empty), as every slot does at the start.
    TelemetryRecord& At(int n) {
        const std::size_t index = Index(n);
        if (index >= records_.size()) records_.resize(index + 1);  // within the reserved room
        return records_[index];
    }
    const TelemetryRecord& At(int n) const {
        static const TelemetryRecord kEmpty;
        const std::size_t index = Index(n);
        return index < records_.size() ? records_[index] : kEmpty;
    }

private:
    static std::size_t Index(int n) {
        if (n < 1 || n > kCapacity) throw std::out_of_range("record " + std::to_string(n));
        return static_cast<std::size_t>(n - 1);
    }

    std::vector<TelemetryRecord> records_;
};

}  // namespace kx
