#include "limits/alarm_evaluator.h"

#include <algorithm>

namespace kx {

namespace {

AlarmBound SideOutside(const std::optional<LimitRange>& range, double value) {
    if (range && range->low && value < *range->low) return AlarmBound::Low;
    if (range && range->high && value > *range->high) return AlarmBound::High;
    return AlarmBound::None;
}

// The end that an alarm at `alarm` names, for a record whose own level is `now`: a warning
// raised by a run of records that ends on a critical one names the warning range's end.
AlarmBound BoundOfAlarm(const ChannelLimits& limits, AlarmLevel alarm, double value,
                        const ChannelLevel& now) {
    if (alarm == AlarmLevel::Normal) return AlarmBound::None;
    if (alarm == now.level) return now.bound;
    const AlarmBound own = SideOutside(limits.ranges[static_cast<std::size_t>(alarm)], value);
    return own != AlarmBound::None ? own : now.bound;
}

}  // namespace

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

AlarmEvaluator::AlarmEvaluator(Limits limits) : limits_(std::move(limits)) {
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (limits_.channels[static_cast<std::size_t>(channel)]) watched_.push_back(channel);
    }
    events_.reserve(watched_.size());
}

std::span<const AlarmEvent> AlarmEvaluator::Evaluate(const TelemetryRecord& record) {
    ++records_;
    events_.clear();
    for (const int channel : watched_) {
        const auto index = static_cast<std::size_t>(channel);
        const ChannelLimits& limits = *limits_.channels[index];
        const double value = record.ChannelValues[index];
        const ChannelLevel now = LevelOfValue(limits, value);
        ChannelState& state = state_[index];
        state.warningRun = now.level >= AlarmLevel::Warning ? state.warningRun + 1 : 0;
        state.criticalRun = now.level == AlarmLevel::Critical ? state.criticalRun + 1 : 0;
        // The highest level that each of the last minViolations records reached.
        const long needed = limits.minViolations;
        const AlarmLevel alarm = state.criticalRun >= needed  ? AlarmLevel::Critical
                                 : state.warningRun >= needed ? AlarmLevel::Warning
                                                              : AlarmLevel::Normal;
        if (alarm == state.alarm) continue;
        state.alarm = alarm;
        highest_ = std::max(highest_, alarm);
        events_.push_back(
            {records_, channel, alarm, BoundOfAlarm(limits, alarm, value, now), value});
    }
    return events_;
}

void AlarmEvaluator::Reset() {
    state_ = {};
    events_.clear();
    highest_ = AlarmLevel::Normal;
    records_ = 0;
}

int AlarmEvaluator::ChannelsInAlarm() const {
    return static_cast<int>(std::count_if(state_.begin(), state_.end(), [](const ChannelState& s) {
        return s.alarm != AlarmLevel::Normal;
    }));
}

}  // namespace kx
