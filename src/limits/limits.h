#pragma once
// Per-channel limits at two severities, read from a limits file in the style of conf.ini:
//
//   [Battery Volt]          a section per channel, by caption or by key
//   warning = 7000..8300    a value outside this range is at least a warning
//   critical = 6500..8450   outside this one, critical; an open end ("500..") has no bound
//   min_violations = 2      the alarm rises after this many records in a row (default 1)
//   [Transponder Status]
//   critical = UNDEF        a state channel lists its state words instead of a range
//   [Mag Total]             a derived channel in use (decode/derived_channels.h), likewise
//
// Ranges include their ends. A file with any error is refused as a whole.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/channel_table.h"
#include "decode/derived_channels.h"
#include "util/failure.h"

namespace kx {

enum class AlarmLevel { Normal = 0, Warning = 1, Critical = 2 };
// Which end of the range a value crossed; None for normal values and for state words.
enum class AlarmBound { None, Low, High };

inline constexpr int kAlarmLevels = 3;

// "normal", "warning", "critical"; "", "low", "high": the texts of the outputs.
std::string_view AlarmLevelText(AlarmLevel level);
std::string_view AlarmBoundText(AlarmBound bound);

struct LimitRange {
    std::optional<double> low, high;  // an open end has none

    bool Contains(double value) const { return !(low && value < *low) && !(high && value > *high); }
};

struct ChannelLimits {
    // Indexed by AlarmLevel; the Normal entries stay empty.
    std::array<std::optional<LimitRange>, kAlarmLevels> ranges;
    // For a state channel: the state values (indexes of kStateWordTexts) at each level.
    std::array<std::vector<int>, kAlarmLevels> states;
    int minViolations = 1;
};

struct Limits {
    // Channels without a section have no limits.
    std::array<std::optional<ChannelLimits>, kChannelCount> channels;
    // The derived channels in use when the file was read, and the limits of each. Alarms name
    // derived channel i as channel kChannelCount + i.
    std::vector<DerivedChannel> derivedChannels;
    std::vector<std::optional<ChannelLimits>> derived;

    bool Empty() const;
    // The limits of `channel`: from kChannelCount on, a derived channel's.
    const std::optional<ChannelLimits>& Of(int channel) const;
};

// One fault of a limits file: the line (counted from 1) and what is wrong with it.
struct LimitsError {
    int line;
    std::string reason;
};

struct LimitsParse {
    Limits limits;                    // empty when there are errors
    std::vector<LimitsError> errors;  // every fault found, in line order
};

// Reads the text of a limits file, whose sections may also name the derived channels `derived`.
LimitsParse ParseLimits(std::string_view text, const std::vector<DerivedChannel>& derived = {});

// The faults a report lists; a count says how many more there were.
inline constexpr std::size_t kMostFaultsReported = 20;

// Reads the limits file at `path` into `limits`. Returns what is wrong, nothing when it was
// read: "<path>: cannot read: <reason>", or the faults in line order, each as
// "<path>:<line>: <reason>", the first kMostFaultsReported of them and then "<path>: N more
// faults". `limits` is left as it was when anything is wrong. Sections may name the derived
// channels `derived`.
std::vector<Failure> LoadLimitsFile(const std::string& path, Limits& limits,
                                    const std::vector<DerivedChannel>& derived = {});

// "<path> holds no limits: ...": said of a file without a section (comments only, or empty).
std::string NoLimitsText(const std::string& path);

// The channel a section names: its caption or its key, a channel of the table or from
// kChannelCount on one of `derived`. Nothing for an unknown name.
std::optional<int> FindLimitsChannel(std::string_view name,
                                     const std::vector<DerivedChannel>& derived = {});

}  // namespace kx
