/*
 * Tracks each channel's alarm level record by record under the parsed limits. The constructor
 * turns each channel that has limits into a Watch whose open ends are infinite. For the table
 * channels it also builds per-pair inner bounds and an always-check mask. Evaluate compares two
 * table channels at a time against those bounds and hands only the flagged ones to
 * EvaluateChannel, then evaluates the derived channels. EvaluateChannel counts runs of warning and
 * critical records up to min_violations and records an event whenever the run-based level changes.
 * checkAlways_ keeps a channel under per-record check until its run and alarm are cleared.
 */
#include "limits/alarm_evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kx {

namespace {

// A missing range or a missing end never counts, and a NaN value compares false on both sides, so
// it gives None.
AlarmBound SideOutside(const std::optional<LimitRange>& range, double value) {
    if (range && range->low && value < *range->low) return AlarmBound::Low;
    if (range && range->high && value > *range->high) return AlarmBound::High;
    return AlarmBound::None;
}

// The end that an alarm at `alarm` names, for a record whose own level is `now`: a warning
// raised by a run of records that ends on a critical one names the warning range's end.
AlarmBound BoundOfAlarm(const ChannelLimits& limits, AlarmLevel alarm, double value,
                        const ChannelLevel& now) {
    // Normal names no end.
    if (alarm == AlarmLevel::Normal) return AlarmBound::None;
    if (alarm == now.level) return now.bound;
    const AlarmBound own = SideOutside(limits.ranges[static_cast<std::size_t>(alarm)], value);
    return own != AlarmBound::None ? own : now.bound;
}

}  // namespace

// Critical is tried before warning, and the range before the states, so the first match wins.
// Example: critical 0..10, warning 2..8 and value 9 give {Warning, High}.
ChannelLevel LevelOfValue(const ChannelLimits& limits, double value) {
    for (const AlarmLevel level : {AlarmLevel::Critical, AlarmLevel::Warning}) {
        const auto index = static_cast<std::size_t>(level);
        if (const AlarmBound side = SideOutside(limits.ranges[index], value);
            side != AlarmBound::None) {
            return {level, side};
        }
        for (const int state : limits.states[index]) {
            if (value == state) return {level, AlarmBound::None};
        }
    }
    return {};
}

// Holds one level per table channel and then one per derived channel, all starting at Normal.
AlarmEvaluator::AlarmEvaluator(Limits limits)
    : limits_(std::move(limits)),
      alarms_(kChannelCount + limits_.derived.size(), AlarmLevel::Normal) {
    constexpr double kOpen = std::numeric_limits<double>::infinity();
    // Bit s stands for state value s; the cast to unsigned char keeps only bits 0 to 7.
    const auto mask = [](const std::vector<int>& states) {
        unsigned bits = 0;
        for (const int state : states) bits |= 1u << state;
        return static_cast<unsigned char>(bits);
    };
    // Channels without limits keep infinite bounds, so the pair comparison never flags them.
    insideLow_.fill(Pair{-kOpen, -kOpen});
    insideHigh_.fill(Pair{kOpen, kOpen});
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto& limits = limits_.channels[static_cast<std::size_t>(channel)];
        if (!limits) continue;
        const auto& warning = limits->ranges[1];
        const auto& critical = limits->ranges[2];
        const Watch& watch = watched_.emplace_back(Watch{
            .warningLow = warning && warning->low ? *warning->low : -kOpen,
            .warningHigh = warning && warning->high ? *warning->high : kOpen,
            .criticalLow = critical && critical->low ? *critical->low : -kOpen,
            .criticalHigh = critical && critical->high ? *critical->high : kOpen,
            .channel = channel,
            .derivedName = nullptr,
            .derivedKey = nullptr,
            .needed = limits->minViolations,
            .warningStates = mask(limits->states[1]),
            .criticalStates = mask(limits->states[2]),
        });
        // Channel c sits in pair c / 2 at lane c % 2.
        const auto c = static_cast<std::size_t>(channel);
        watchOf_[c] = static_cast<int>(watched_.size() - 1);
        // The inner end of the two ranges on each side (fmax and fmin pass over a NaN end,
        // which never counts, as in EvaluateChannel).
        insideLow_[c / 2][c % 2] = std::fmax(watch.warningLow, watch.criticalLow);
        insideHigh_[c / 2][c % 2] = std::fmin(watch.warningHigh, watch.criticalHigh);
        // State values are not caught by the range comparisons, so state channels are flagged on
        // every record.
        stateChannels_[c / 2][c % 2] = (watch.warningStates | watch.criticalStates) != 0 ? -1 : 0;
    }
    for (std::size_t i = 0; i < limits_.derived.size(); ++i) {
        const auto& limits = limits_.derived[i];
        if (!limits) continue;
        const auto& warning = limits->ranges[1];
        const auto& critical = limits->ranges[2];
        const DerivedChannel& channel = limits_.derivedChannels[i];
        // The index is taken before push_back, so it is the new watch's index.
        derivedWatches_.push_back(watched_.size());
        watched_.push_back(Watch{
            .warningLow = warning && warning->low ? *warning->low : -kOpen,
            .warningHigh = warning && warning->high ? *warning->high : kOpen,
            .criticalLow = critical && critical->low ? *critical->low : -kOpen,
            .criticalHigh = critical && critical->high ? *critical->high : kOpen,
            .channel = kChannelCount + static_cast<int>(i),
            .derivedName = channel.name.c_str(),
            .derivedKey = channel.key.c_str(),
            .needed = limits->minViolations,
            .warningStates = 0,
            .criticalStates = 0,
        });
    }
    checkAlways_ = stateChannels_;
    // Each watch is evaluated at most once per record and adds at most one event, so this reserve
    // is enough for any call.
    events_.reserve(watched_.size());
}

std::span<const AlarmEvent> AlarmEvaluator::Evaluate(const TelemetryRecord& record) {
    // Records are numbered from 1 in the events.
    ++records_;
    events_.clear();
    const auto& values = record.ChannelValues;
    // Most records of most channels are normal, and so was the record before: a pair of
    // channels is checked without branches (on noisy data the comparisons go either way),
    // and only the channels outside their ranges or not back at normal are looked at one by
    // one, in channel order.
    for (std::size_t pair = 0; pair < kPairs; ++pair) {
        Pair value;
        // Loads channels 2p and 2p+1 as one two-lane vector.
        std::memcpy(&value, &values[2 * pair], sizeof value);
        // Each comparison sets a lane to all bits when true. A NaN compares false, so a NaN value
        // is skipped unless its channel is always checked.
        const PairMask check =
            (value < insideLow_[pair]) | (value > insideHigh_[pair]) | checkAlways_[pair];
        if ((check[0] | check[1]) == 0) continue;
        for (std::size_t lane = 0; lane < 2; ++lane) {
            const std::size_t channel = 2 * pair + lane;
            if (check[lane] != 0)
                EvaluateChannel(watched_[static_cast<std::size_t>(watchOf_[channel])],
                                values[channel]);
        }
    }
    for (const std::size_t watch : derivedWatches_) {
        const auto derived = static_cast<std::size_t>(watched_[watch].channel - kChannelCount);
        // A record with fewer derived values, or a NaN value, leaves the derived channel's run and
        // level unchanged.
        if (derived >= record.DerivedValues.size()) continue;
        const double value = record.DerivedValues[derived];
        if (!std::isnan(value)) EvaluateChannel(watched_[watch], value);
    }
    return events_;
}

void AlarmEvaluator::EvaluateChannel(Watch& watch, double value) {
    const int critical = int(value < watch.criticalLow) | int(value > watch.criticalHigh);
    const int warning = int(value < watch.warningLow) | int(value > watch.warningHigh);
    // The level is 2 for critical, otherwise 1 or 0 from the warning test.
    int level = critical ? 2 : warning;
    // State bits apply only to whole values from 0 to 7. Example: value 2 with bit 2 in
    // criticalStates gives level 2.
    if ((watch.warningStates | watch.criticalStates) != 0 && value >= 0 && value < 8 &&
        value == std::trunc(value)) {
        const unsigned bit = 1u << static_cast<unsigned>(value);
        if (watch.criticalStates & bit) {
            level = 2;
        } else if (watch.warningStates & bit) {
            level = std::max(level, 1);
        }
    }
    AlarmLevel& alarm = alarms_[static_cast<std::size_t>(watch.channel)];
    // Returns early when there is no violation, no open run and no raised alarm. criticalRun needs
    // no test, because it only grows when warningRun does.
    if ((level | watch.warningRun | static_cast<int>(alarm)) == 0) return;
    // Runs are capped at `needed`. Example with needed = 3 and levels 1, 2, 2, 2: the alarm goes
    // Normal, Normal, Warning, Critical. One level-0 record then drops it straight to Normal.
    watch.warningRun = level >= 1 ? std::min(watch.warningRun + 1, watch.needed) : 0;
    watch.criticalRun = level == 2 ? std::min(watch.criticalRun + 1, watch.needed) : 0;
    // The highest level that each of the last `needed` records reached.
    const AlarmLevel now = watch.criticalRun >= watch.needed  ? AlarmLevel::Critical
                           : watch.warningRun >= watch.needed ? AlarmLevel::Warning
                                                              : AlarmLevel::Normal;
    if (const auto c = static_cast<std::size_t>(watch.channel); c < kChannelCount) {
        // The channel stays under per-record check while its run or alarm is open. Without this, a
        // value back inside its ranges would be skipped by the pair check, and the return to
        // Normal would never be seen.
        checkAlways_[c / 2][c % 2] = stateChannels_[c / 2][c % 2] |
                                     (watch.warningRun != 0 || now != AlarmLevel::Normal ? -1 : 0);
    }
    if (now == alarm) return;
    alarm = now;
    // Relies on the enum's order, Normal below Warning below Critical.
    highest_ = std::max(highest_, now);
    // Dereferencing is valid here, because a Watch exists only for a channel with limits.
    const ChannelLimits& limits = *limits_.Of(watch.channel);
    events_.push_back({records_, watch.channel, now,
                       BoundOfAlarm(limits, now, value, LevelOfValue(limits, value)), value,
                       watch.derivedName, watch.derivedKey});
}

// Limits and watches are kept, and only the run state is cleared.
void AlarmEvaluator::Reset() {
    for (Watch& watch : watched_) watch.warningRun = watch.criticalRun = 0;
    std::ranges::fill(alarms_, AlarmLevel::Normal);
    checkAlways_ = stateChannels_;
    events_.clear();
    highest_ = AlarmLevel::Normal;
    records_ = 0;
}

// Counts both table channels and derived channels.
int AlarmEvaluator::ChannelsInAlarm() const {
    return static_cast<int>(std::count_if(alarms_.begin(), alarms_.end(), [](AlarmLevel alarm) {
        return alarm != AlarmLevel::Normal;
    }));
}

}  // namespace kx
