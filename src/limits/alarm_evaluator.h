#pragma once
// The alarm levels of the channels, record after record: the one evaluation that the --alarms
// file, the databases and the window all read.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/record_store.h"
#include "limits/limits.h"

namespace kx {

// A channel's level on one record, and the end of the range its value crossed.
struct ChannelLevel {
    AlarmLevel level = AlarmLevel::Normal;
    AlarmBound bound = AlarmBound::None;
};

// The level of `value` on channel `channel` under `limits`: the highest level whose range the
// value is outside (critical before warning), or whose state words list it.
ChannelLevel LevelOfValue(const ChannelLimits& limits, double value);

// A change of a channel's alarm level.
struct AlarmEvent {
    long record;  // the record's number in the run, from 1
    int channel;  // a channel of the table; from kChannelCount on, a derived channel
    AlarmLevel level;
    AlarmBound bound;
    double value;
    // A derived channel's name and key, valid while the evaluator that made the event lives;
    // null for a channel of the table.
    const char* derivedName = nullptr;
    const char* derivedKey = nullptr;

    const char* Caption() const {
        return derivedName ? derivedName : kChannelTable[static_cast<std::size_t>(channel)].caption;
    }
    const char* Key() const {
        return derivedKey ? derivedKey : kChannelTable[static_cast<std::size_t>(channel)].key;
    }
};

class AlarmEvaluator {
public:
    explicit AlarmEvaluator(Limits limits);

    // Takes the run's next record. Returns the channels whose alarm level changed with it, in
    // channel order and the derived channels after them; valid until the next call. A derived
    // channel without a value on the record keeps its level.
    std::span<const AlarmEvent> Evaluate(const TelemetryRecord& record);

    // Forgets every record: each channel is back at normal.
    void Reset();

    const Limits& LimitsInUse() const { return limits_; }
    AlarmLevel CurrentLevel(int channel) const {
        return alarms_[static_cast<std::size_t>(channel)];
    }
    // Channels whose alarm level is above normal now.
    int ChannelsInAlarm() const;
    // The highest alarm level any channel reached since the start (or the last Reset).
    AlarmLevel HighestReached() const { return highest_; }
    long Records() const { return records_; }

private:
    // A channel with limits, laid out for the check of every record: open ends are infinite,
    // so that a value inside its ranges costs a few comparisons.
    struct Watch {
        double warningLow, warningHigh, criticalLow, criticalHigh;
        int channel;
        const char* derivedName;  // null for a channel of the table
        const char* derivedKey;
        int needed;  // min_violations
        // Records in a row at or above warning, and at critical, counted up to `needed`.
        int warningRun = 0, criticalRun = 0;
        // Bit s set: state value s is at that level (state channels).
        unsigned char warningStates, criticalStates;
    };
    // Takes the watched channel's value on the current record; adds an event when its level
    // changes.
    void EvaluateChannel(Watch& watch, double value);

    Limits limits_;
    std::vector<Watch> watched_;                // the channels that have limits, in channel order
    std::array<int, kChannelCount> watchOf_{};  // index into watched_, for a watched channel
    // The channels in pairs, each pair checked by one vector comparison (SSE2 on x86-64).
    using Pair = double __attribute__((vector_size(2 * sizeof(double))));
    using PairMask = std::int64_t __attribute__((vector_size(2 * sizeof(std::int64_t))));
    static_assert(kChannelCount % 2 == 0);
    static constexpr std::size_t kPairs = kChannelCount / 2;
    // Where a channel's value is at neither level: within both its ranges (a channel without
    // limits has open ends).
    std::array<Pair, kPairs> insideLow_, insideHigh_;
    // All bits set for the channels checked on every record: state channels, and those whose
    // level or run of records is not back at normal.
    std::array<PairMask, kPairs> stateChannels_{}, checkAlways_{};
    std::vector<std::size_t> derivedWatches_;  // indexes into watched_ of derived channels
    std::vector<AlarmLevel> alarms_;           // each channel's, then each derived channel's
    std::vector<AlarmEvent> events_;
    AlarmLevel highest_ = AlarmLevel::Normal;
    long records_ = 0;
};

}  // namespace kx
