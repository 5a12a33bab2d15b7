#pragma once
// Telemetry records and the fixed store that holds the records of the current load.

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "decode/channel_table.h"

namespace kx {

struct TelemetryRecord {
    std::array<double, kChannelCount> ChannelValues{};
    std::string RxTimestamp;   // reception time, as the frame source gave it
    std::string ObcTimestamp;  // on-board time, "YYYY-MM-DD hh:mm:ss" or empty
    // One value per derived channel in use (decode/derived_channels.h), NaN where a record has
    // none; empty without derived channels.
    std::vector<double> DerivedValues;

    // Derived channel `i`'s value; NaN (none) where the record has none.
    double DerivedValue(std::size_t i) const {
        return i < DerivedValues.size() ? DerivedValues[i]
                                        : std::numeric_limits<double>::quiet_NaN();
    }
};

// Records are numbered 1 to kCapacity; 1 to RecordCount() belong to the current load. Slots
// above RecordCount() may still hold records of an earlier load. Only the store changes its
// counts, through the methods below.
class RecordStore {
public:
    static constexpr int kCapacity = 10000;

    // Room for every slot is taken at once, so that a slot never moves; a slot's memory is
    // first touched when the slot is first used.
    RecordStore() { records_.reserve(kCapacity); }

    int RecordCount() const { return count_; }
    // Telemetry frames of the current load that found the store full and were not decoded.
    long long FramesNotStored() const { return notStored_; }

    // Full when every slot is taken, or when the records taken since Reset reach the limit.
    bool IsFull() const { return count_ >= kCapacity || taken_ >= limit_; }

    // A new load: no records and no frames refused; the limit stays.
    void Reset() {
        count_ = 0;
        taken_ = 0;
        notStored_ = 0;
    }
    // The slot of the next record, which the caller fills: the count grows by one. Only when
    // the store is not full.
    TelemetryRecord& Append() {
        ++taken_;
        return At(++count_);
    }
    // A telemetry frame found the store full.
    void CountNotStored() { ++notStored_; }
    // Keeps only the first `count` records: the slots after them are taken again by the next
    // records (the runs that hand each record on at once keep none). The records taken since
    // Reset stay counted for the limit.
    void Truncate(int count) { count_ = std::clamp(count, 0, count_); }
    // After `records` records since Reset the store counts as full, whether it still holds
    // them or not (a run that writes only the first records of its inputs).
    void SetLimit(long long records) { limit_ = records; }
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
    int count_ = 0;
    long long taken_ = 0;
    long long notStored_ = 0;
    long long limit_ = std::numeric_limits<long long>::max();
};

}  // namespace kx
