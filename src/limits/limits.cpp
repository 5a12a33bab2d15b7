/*
 * Parses the limits file line by line: "[channel]" sections that hold warning, critical and
 * min_violations keys, with ';' or '#' comments. Parser collects each fault with its line number.
 * It stores a section's limits when the section closes, but any fault anywhere leaves the result
 * with no limits at all. LoadLimitsFile reads the file, reports at most kMostFaultsReported faults
 * plus a count of the rest, and replaces the caller's limits only when there was no fault. The
 * rest turns levels and bounds into the words the exports write.
 */
#include "limits/limits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "decode/channel_lookup.h"
#include "decode/number_text.h"
#include "decode/value_text.h"
#include "util/ascii_text.h"
#include "util/file_io.h"
#include "util/number_parse.h"
#include "util/shown_path.h"

namespace kx {

namespace {

// The upper bound accepted for min_violations.
constexpr int kMostViolations = 100000;

// A piece of the file's line as a message echoes it: in quotes, control bytes escaped as in
// names, and cut after kLongestEcho bytes (at a character's start), so that a hostile or
// broken file neither forges lines nor floods the terminal.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kLongestEcho = 60;
    if (text.size() <= kLongestEcho) return "\"" + ShownPath(text) + "\"";
    std::size_t cut = kLongestEcho;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + ShownPath(text.substr(0, cut)) + "...\"";
}

// Messages always use "." whatever the user's decimal separator is.
std::string NumberText(double value) {
    return DefaultNumberText(value, ".");
}

std::string RangeText(const LimitRange& range) {
    return (range.low ? NumberText(*range.low) : "") + ".." +
           (range.high ? NumberText(*range.high) : "");
}

// "LOW..HIGH", "LOW.." or "..HIGH"; the reason in `error` when it is none of these.
std::optional<LimitRange> ParseRange(std::string_view text, std::string& error) {
    // The first ".." splits the ends. Example: "-5..12.5" gives low -5 and high 12.5, and "3.."
    // gives an open high end.
    const auto dots = text.find("..");
    const std::string_view lowText = TrimBlanks(text.substr(0, dots));
    const std::string_view highText =
        dots == std::string_view::npos ? std::string_view{} : TrimBlanks(text.substr(dots + 2));
    LimitRange range;
    if (!lowText.empty()) range.low = ParseFiniteNumber(lowText);
    if (!highText.empty()) range.high = ParseFiniteNumber(highText);
    // Rejects text without "..", two empty ends, or an end that is not a finite number.
    if (dots == std::string_view::npos || (lowText.empty() && highText.empty()) ||
        (!lowText.empty() && !range.low) || (!highText.empty() && !range.high)) {
        error = "not a range: " + Quoted(text) + " (LOW..HIGH, LOW.. or ..HIGH)";
        return std::nullopt;
    }
    // Equal ends are allowed; only a low end strictly above the high end is rejected.
    if (range.low && range.high && *range.low > *range.high) {
        error = "the low end " + NumberText(*range.low) + " is above the high end " +
                NumberText(*range.high);
        return std::nullopt;
    }
    return range;
}

// Comma-separated state words such as "UNDEF" or "OFF, UNDEF".
std::optional<std::vector<int>> ParseStates(std::string_view text, std::string& error) {
    std::vector<int> states;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view word = TrimBlanks(text.substr(0, comma));
        int found = -1;
        // The matched index is the state value, and the comparison ignores ASCII case.
        for (int state = 0; state < std::ssize(kStateWordTexts); ++state) {
            if (EqualIgnoringAsciiCase(word, kStateWordTexts[state])) found = state;
        }
        if (found < 0) {
            error = "unknown state word " + Quoted(word) + " (OFF, ON, UNDEF)";
            return std::nullopt;
        }
        states.push_back(found);
        if (comma == std::string_view::npos) return states;
        text.remove_prefix(comma + 1);
    }
}

// A channel's section as it is read.
struct Section {
    // -1 while the section has no usable channel: bad header, unknown name or duplicate.
    int channel = -1;
    ChannelLimits limits;
    std::array<int, kAlarmLevels> levelLines{};  // where each level was given; 0 for not
    int minViolationsLine = 0;
    // EndSection compares against this to tell whether the section's own lines added faults.
    std::size_t errorsBefore = 0;  // the file's faults before this section
};

class Parser {
public:
    // Holds one entry per table and derived channel; 0 means no section seen yet.
    explicit Parser(const std::vector<DerivedChannel>& derived)
        : derived_(derived), seen_(kChannelCount + derived.size(), 0) {
        result_.limits.derivedChannels = derived;
        result_.limits.derived.resize(derived.size());
    }

    LimitsParse Run(std::string_view text) {
        // Skips a UTF-8 byte order mark.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        while (!text.empty()) {
            const auto end = text.find('\n');
            const std::string_view line = TrimBlanks(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            ++line_;
            ReadLine(line);
        }
        // Closes the last section, which no following header ends.
        EndSection();
        // Any fault discards every section, so a partly broken file yields no limits.
        if (!result_.errors.empty()) {
            result_.limits.channels = {};
            result_.limits.derived.assign(derived_.size(), std::nullopt);
        }
        return std::move(result_);
    }

private:
    void Error(std::string reason, int line = 0) {
        result_.errors.push_back({line ? line : line_, std::move(reason)});
    }

    void ReadLine(std::string_view line) {
        if (line.empty() || line.front() == ';' || line.front() == '#') return;
        if (line.front() == '[') {
            EndSection();
            // A malformed header still opens a section with channel -1. Its keys then raise
            // neither a "before the first section" fault nor faults of their own.
            if (line.back() != ']' || TrimBlanks(line.substr(1, line.size() - 2)).empty()) {
                Error("a section is a channel's caption or key in [ ]");
                section_ = Section{};
                inSection_ = true;  // its lines are not errors of their own
                return;
            }
            StartSection(TrimBlanks(line.substr(1, line.size() - 2)));
            return;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            Error("expected KEY = VALUE, a [channel] line or a comment");
            return;
        }
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        const std::string_view value = TrimBlanks(line.substr(equals + 1));
        if (!inSection_) {
            Error(Quoted(key) + " comes before the first [channel] section");
            return;
        }
        if (section_.channel < 0) return;  // the section's fault is reported already
        ReadKey(key, value);
    }

    void StartSection(std::string_view name) {
        inSection_ = true;
        section_ = Section{};
        // Table channels are matched before derived channels.
        const auto channel = FindLimitsChannel(name, derived_);
        if (!channel) {
            Error("unknown channel " + Quoted(name));
            return;
        }
        // The duplicate section keeps channel -1, so its keys are skipped and only the header is
        // reported.
        if (seen_[static_cast<std::size_t>(*channel)]) {
            Error("a second section for " + Quoted(Caption(*channel)) + " (the first is on line " +
                  std::to_string(seen_[static_cast<std::size_t>(*channel)]) + ")");
            return;
        }
        seen_[static_cast<std::size_t>(*channel)] = line_;
        section_.channel = *channel;
        section_.errorsBefore = result_.errors.size();
    }

    void ReadKey(std::string_view key, std::string_view value) {
        // Allowed once per section, as a whole number from 1 to kMostViolations.
        if (key == "min_violations") {
            if (section_.minViolationsLine) {
                Error("a second min_violations in this section");
                return;
            }
            const auto count = ParseWholeNumber(value);
            if (!count || *count < 1 || *count > kMostViolations) {
                Error("min_violations needs a whole number from 1 to " +
                      std::to_string(kMostViolations) + ", not " + Quoted(value));
                return;
            }
            section_.minViolationsLine = line_;
            section_.limits.minViolations = static_cast<int>(*count);
            return;
        }
        // Warning is 1 and critical is 2, the indexes into ranges and states that the evaluator
        // reads.
        const int level = key == "warning" ? 1 : key == "critical" ? 2 : 0;
        if (level == 0) {
            Error("unknown key " + Quoted(key) + " (warning, critical, min_violations)");
            return;
        }
        if (section_.levelLines[level]) {
            Error("a second " + std::string(key) + " in this section");
            return;
        }
        std::string error;
        // State-word channels take state lists and every other channel takes a range. Derived
        // channels always take ranges.
        if (section_.channel < kChannelCount &&
            kChannelTable[static_cast<std::size_t>(section_.channel)].shownAs ==
                ShownAs::StateWord) {
            auto states = ParseStates(value, error);
            if (!states) return Error(error);
            section_.limits.states[level] = std::move(*states);
        } else {
            const auto range = ParseRange(value, error);
            if (!range) return Error(error);
            section_.limits.ranges[level] = range;
        }
        section_.levelLines[level] = line_;
    }

    // Checks what needs the whole section, when its lines were all right: the warning range
    // lies within the critical one, and there is a limit at all.
    void EndSection() {
        // A section with an unusable header, or with any fault of its own, is dropped without
        // further checks.
        if (section_.channel < 0 || result_.errors.size() > section_.errorsBefore) {
            section_ = Section{};
            return;
        }
        const auto& warning = section_.limits.ranges[1];
        const auto& critical = section_.limits.ranges[2];
        if (warning && critical) {
            // The warning range must lie within the critical one. Example: warning 2..8 inside
            // critical 0..10 passes, while warning -1..8 is low outside.
            const bool lowOutside = warning->low && critical->low && *warning->low < *critical->low;
            const bool highOutside =
                warning->high && critical->high && *warning->high > *critical->high;
            if (lowOutside || highOutside) {
                // The fault is placed on the later of the warning and critical lines.
                Error("the warning range " + RangeText(*warning) +
                          " reaches outside the critical range " + RangeText(*critical),
                      std::max(section_.levelLines[1], section_.levelLines[2]));
            }
        }
        if (!section_.levelLines[1] && !section_.levelLines[2]) {
            // Reported on the section's header line.
            Error(Quoted(Caption(section_.channel)) + " has neither a warning nor a critical limit",
                  seen_[static_cast<std::size_t>(section_.channel)]);
        }
        // Stored even after the checks above add a fault; Run then discards everything.
        if (section_.channel < kChannelCount) {
            result_.limits.channels[static_cast<std::size_t>(section_.channel)] = section_.limits;
        } else {
            result_.limits.derived[static_cast<std::size_t>(section_.channel - kChannelCount)] =
                section_.limits;
        }
        section_ = Section{};
    }

    std::string_view Caption(int channel) const {
        return channel < kChannelCount
                   ? std::string_view(kChannelTable[static_cast<std::size_t>(channel)].caption)
                   : std::string_view(
                         derived_[static_cast<std::size_t>(channel - kChannelCount)].name);
    }

    const std::vector<DerivedChannel>& derived_;
    LimitsParse result_;
    Section section_;
    bool inSection_ = false;
    int line_ = 0;
    std::vector<int> seen_;  // the line of each channel's section
};

}  // namespace

// Any level other than warning or critical reads "normal".
std::string_view AlarmLevelText(AlarmLevel level) {
    switch (level) {
        case AlarmLevel::Warning: return "warning";
        case AlarmLevel::Critical: return "critical";
        case AlarmLevel::Normal: break;
    }
    return "normal";
}

std::string_view AlarmBoundText(AlarmBound bound) {
    switch (bound) {
        case AlarmBound::Low: return "low";
        case AlarmBound::High: return "high";
        case AlarmBound::None: break;
    }
    return "";
}

// Indexes below kChannelCount are table channels, and the rest are derived channels in order.
const std::optional<ChannelLimits>& Limits::Of(int channel) const {
    const auto index = static_cast<std::size_t>(channel);
    return index < kChannelCount ? channels[index] : derived[index - kChannelCount];
}

// True when no table or derived channel has limits.
bool Limits::Empty() const {
    const auto some = [](const auto& list) {
        return std::ranges::any_of(list, [](const auto& channel) { return channel.has_value(); });
    };
    return !some(channels) && !some(derived);
}

std::optional<int> FindLimitsChannel(std::string_view name,
                                     const std::vector<DerivedChannel>& derived) {
    if (const ChannelDef* channel = ChannelByName(name)) return channel->index;
    if (const int index = FindDerivedChannel(derived, name); index >= 0)
        return kChannelCount + index;
    return std::nullopt;
}

LimitsParse ParseLimits(std::string_view text, const std::vector<DerivedChannel>& derived) {
    return Parser(derived).Run(text);
}

std::vector<Failure> LoadLimitsFile(const std::string& path, Limits& limits,
                                    const std::vector<DerivedChannel>& derived) {
    const auto text = ReadWholeFile(path);
    // A read failure is a single fault carrying the system's error text.
    if (!text) return {{"", path, std::string("cannot read: ") + std::strerror(errno)}};
    LimitsParse parse = ParseLimits(*text, derived);
    std::vector<Failure> faults;
    // At most kMostFaultsReported faults are listed, followed by one line counting the rest.
    const std::size_t reported = std::min(parse.errors.size(), kMostFaultsReported);
    for (std::size_t i = 0; i < reported; ++i) {
        faults.push_back({"", path, parse.errors[i].reason, parse.errors[i].line});
    }
    if (parse.errors.size() > reported) {
        faults.push_back(
            {"", path, std::to_string(parse.errors.size() - reported) + " more faults"});
    }
    // With any fault, the caller's limits are left as they were.
    if (faults.empty()) limits = std::move(parse.limits);
    return faults;
}

std::string NoLimitsText(const std::string& path) {
    return ShownPath(path) + " holds no limits: no channel can reach an alarm";
}

}  // namespace kx
