// Values stepping across every threshold, one record at a time: the level at each step and the
// exact events (none while nothing changes, one at each change).

#include "limits/alarm_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "limits/alarm_text.h"
#include "limits/limits_suggestion.h"

namespace kx {
namespace {

// Positions in ChannelValues of the channels named by the [Battery Volt] and [Solar X Volt]
// sections.
constexpr int kBatteryVolt = 14;
constexpr int kSolarXVolt = 1;

Limits LimitsFrom(std::string_view text) {
    LimitsParse parse = ParseLimits(text);
    // gtest streams the message only when the check fails, so front() is read only when there is
    // an error; the limits are returned either way.
    EXPECT_TRUE(parse.errors.empty()) << parse.errors.front().reason;
    return parse.limits;
}

// A record whose channel `channel` holds `value`, with a fixed reception time that the alarm line
// test reuses.
TelemetryRecord RecordWith(int channel, double value) {
    TelemetryRecord record;
    record.ChannelValues[static_cast<std::size_t>(channel)] = value;
    record.RxTimestamp = "2022-11-09 07:55:01.120 UTC";
    return record;
}

struct Step {
    double value;
    AlarmLevel level;  // the channel's alarm level after this record
    AlarmBound bound;  // the event's bound, when the level changed
};

// Feeds one record per step to a fresh evaluator and checks the level after each and that an
// event came exactly where the level changed, and nowhere else.
void ExpectSteps(std::string_view limitsText, int channel, const std::vector<Step>& steps) {
    AlarmEvaluator evaluator(LimitsFrom(limitsText));
    // The first step is compared against Normal, so a first step at any other level must produce
    // an event.
    AlarmLevel before = AlarmLevel::Normal;
    int expectedEvents = 0, events = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ", value " + std::to_string(step.value));
        const auto changes = evaluator.Evaluate(RecordWith(channel, step.value));
        events += static_cast<int>(changes.size());
        EXPECT_EQ(evaluator.CurrentLevel(channel), step.level);
        if (step.level == before) {
            EXPECT_TRUE(changes.empty());
        } else {
            ++expectedEvents;
            // ASSERT returns from ExpectSteps at once, so changes[0] is read only when exactly one
            // event came.
            ASSERT_EQ(changes.size(), 1u);
            // Events number records from 1, so step i is record i + 1.
            EXPECT_EQ(changes[0].record, static_cast<long>(i + 1));
            EXPECT_EQ(changes[0].channel, channel);
            EXPECT_EQ(changes[0].level, step.level);
            EXPECT_EQ(changes[0].bound, step.bound);
            EXPECT_EQ(changes[0].value, step.value);
        }
        before = step.level;
    }
    EXPECT_EQ(events, expectedEvents);
}

// Short names for the step tables below.
constexpr auto N = AlarmLevel::Normal;
constexpr auto W = AlarmLevel::Warning;
constexpr auto C = AlarmLevel::Critical;
constexpr auto None = AlarmBound::None;
constexpr auto Low = AlarmBound::Low;
constexpr auto High = AlarmBound::High;

// Traced against warning 7000..8300 and critical 6500..8450: both ends of each range count as
// inside, so 7000, 6500, 8300 and 8450 stay at the lower level, and the critical range decides
// before the warning one. Going from critical straight to normal gives an event with no bound, and
// the jump from high critical (9000) to low critical (100) is no change of level, so it gives no
// event.
TEST(AlarmEvaluator, RangesIncludeTheirEndsAndCriticalComesBeforeWarning) {
    ExpectSteps("[Battery Volt]\nwarning = 7000..8300\ncritical = 6500..8450\n", kBatteryVolt,
                {
                    {7500, N, None},
                    {7000, N, None},
                    {6999.5, W, Low},
                    {6800, W, None},
                    {6500, W, None},
                    {6499, C, Low},
                    {6000, C, None},
                    {7000, N, None},
                    {8300, N, None},
                    {8300.5, W, High},
                    {8450, W, None},
                    {8451, C, High},
                    {8301, W, High},
                    {9000, C, High},
                    {100, C, None},
                    {8200, N, None},
                    {8200, N, None},
                });
}

// With only a low end, 65535 is normal; with only a high end, 0 is normal.
TEST(AlarmEvaluator, OpenEndsHaveNoBoundOnThatSide) {
    ExpectSteps("[Solar X Volt]\nwarning = 500..\n", kSolarXVolt,
                {{500, N, None}, {499, W, Low}, {65535, N, None}, {0, W, Low}});
    ExpectSteps("[Solar X Volt]\ncritical = ..100\n", kSolarXVolt,
                {{0, N, None}, {100, N, None}, {101, C, High}, {50, N, None}});
}

// With min_violations = 3, a critical record also counts toward the warning run: 6900, 6400, 6900
// raises the warning on the third, and three 6400s then raise critical. The alarm falls as soon as
// a record is below its level: 8350 ends the critical run and leaves a warning with the high
// bound, and 7500 returns to normal.
TEST(AlarmEvaluator, MinViolationsRaisesOnTheNthRecordInARowAndFallsAtTheFirstLower) {
    ExpectSteps("[Battery Volt]\nwarning = 7000..8300\ncritical = 6500..8450\nmin_violations=3\n",
                kBatteryVolt,
                {
                    {6900, N, None},
                    {6900, N, None},
                    {7500, N, None},  // two, then broken
                    {6900, N, None},
                    {6400, N, None},
                    {6900, W, Low},  // third in a row
                    {6400, W, None},
                    {6400, W, None},
                    {6400, C, Low},   // third critical
                    {8350, W, High},  // first lower one
                    {8500, W, None},
                    {8500, W, None},
                    {8500, C, High},
                    {7500, N, None},
                    {7500, N, None},
                });
}

TEST(AlarmEvaluator, StateWordsAreAtTheirLevelWithoutABound) {
    constexpr int kTransponder = kTransponderChannel;
    // The transponder values 1, 0 and 2 meet the state words: 0 gives the OFF warning and 2 gives
    // the UNDEF critical, and a change of state carries no bound.
    ExpectSteps("[Transponder Status]\nwarning = OFF\ncritical = UNDEF\n", kTransponder,
                {{1, N, None}, {0, W, None}, {0, W, None}, {2, C, None}, {1, N, None}});
}

// Solar X Volt (channel 1) reports before Battery Volt (channel 14), although the text lists
// Battery Volt first. HighestReached keeps critical after both channels return to normal, until
// Reset clears it along with the record count.
TEST(AlarmEvaluator, EventsOfOneRecordComeInChannelOrderAndTheHighestLevelIsKept) {
    AlarmEvaluator evaluator(
        LimitsFrom("[Battery Volt]\ncritical = 6500..\n[Solar X Volt]\nwarning = 500..\n"));
    TelemetryRecord record = RecordWith(kBatteryVolt, 6000);
    record.ChannelValues[kSolarXVolt] = 100;
    const auto events = evaluator.Evaluate(record);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].channel, kSolarXVolt);
    EXPECT_EQ(events[1].channel, kBatteryVolt);
    EXPECT_EQ(evaluator.ChannelsInAlarm(), 2);
    // Zeroes every channel before setting the two values back inside their ranges: 7000 is at
    // least 6500 and 600 is at least 500.
    record.ChannelValues = {};
    record.ChannelValues[kBatteryVolt] = 7000;
    record.ChannelValues[kSolarXVolt] = 600;
    EXPECT_EQ(evaluator.Evaluate(record).size(), 2u);
    EXPECT_EQ(evaluator.ChannelsInAlarm(), 0);
    EXPECT_EQ(evaluator.HighestReached(), C);
    evaluator.Reset();
    EXPECT_EQ(evaluator.HighestReached(), N);
    EXPECT_EQ(evaluator.Records(), 0);
}

// The rule as it reads, without the evaluator's pairs of channels and its skipping of
// channels inside their ranges: each record, each channel with limits gets its level from
// LevelOfValue; its alarm rises after min_violations records in a row at that level or above
// and falls at the first record below.
class PlainEvaluator {
public:
    explicit PlainEvaluator(Limits limits) : limits_(std::move(limits)) {}

    std::vector<AlarmEvent> Evaluate(const TelemetryRecord& record) {
        // Pre-incremented, so records are numbered from 1, as the evaluator's events are in
        // ExpectSteps.
        ++records_;
        std::vector<AlarmEvent> events;
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            // Channels without limits never change level or produce events.
            if (!limits_.channels[c]) continue;
            const ChannelLimits& limits = *limits_.channels[c];
            const double value = record.ChannelValues[c];
            const ChannelLevel level = LevelOfValue(limits, value);
            const int needed = limits.minViolations;
            // A critical record also extends the warning run, because Critical ranks above
            // Warning. Both runs stop growing at `needed`, which keeps the counts small over long
            // inputs while the comparison at `needed` still holds.
            warningRuns_[c] = level.level >= W ? std::min(warningRuns_[c] + 1, needed) : 0;
            criticalRuns_[c] = level.level == C ? std::min(criticalRuns_[c] + 1, needed) : 0;
            // Critical wins when both runs are complete.
            const AlarmLevel alarm = criticalRuns_[c] >= needed  ? C
                                     : warningRuns_[c] >= needed ? W
                                                                 : N;
            // An event is produced only where the alarm differs from the channel's previous one.
            if (alarm == alarms_[c]) continue;
            alarms_[c] = alarm;
            events.push_back({records_, static_cast<int>(c), alarm,
                              BoundOf(limits, alarm, value, level), value});
        }
        return events;
    }
    AlarmLevel CurrentLevel(int channel) const {
        return alarms_[static_cast<std::size_t>(channel)];
    }

private:
    // The end an alarm names: the value's own when it is at the alarm's level, else the end of
    // the alarm's range that it is outside (a warning whose run ends on a critical record).
    static AlarmBound BoundOf(const ChannelLimits& limits, AlarmLevel alarm, double value,
                              const ChannelLevel& level) {
        // Example with min_violations 3 and the battery limits: 6900, 6900, 6400 completes a
        // warning run on a critical record, so the code checks 6400 against the warning range and
        // finds Low.
        if (alarm == N) return None;
        if (alarm == level.level) return level.bound;
        // ranges is indexed by level: 1 for warning, 2 for critical.
        const auto& range = limits.ranges[static_cast<std::size_t>(alarm)];
        if (range && range->low && value < *range->low) return Low;
        if (range && range->high && value > *range->high) return High;
        // With no such range, with the value inside it, or with NaN, where every comparison is
        // false, the value's own bound stands.
        return level.bound;
    }

    Limits limits_;
    std::array<int, kChannelCount> warningRuns_{}, criticalRuns_{};
    std::array<AlarmLevel, kChannelCount> alarms_{};
    long records_ = 0;
};

// Random limits on random channels (ranges with open ends, state words, runs of up to three
// records) and values at, around and far from their ends, NaN and infinities included.
TEST(AlarmEvaluator, AgreesWithThePlainEvaluationOnRandomRecords) {
    // Twenty fixed seeds make every run repeatable, and the trace names the seed of any failure.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto chance = [&](int percent) {
            return std::uniform_int_distribution<int>(0, 99)(random) < percent;
        };
        // Range ends are multiples of 10 from -40 to 40.
        const auto end = [&] {
            return std::optional<double>(std::uniform_int_distribution<int>(-4, 4)(random) * 10.0);
        };
        Limits limits;
        std::vector<double> values = {0, 1, 2, 3, 0.5, -1e300, 1e300, NAN, -INFINITY, INFINITY};
        for (auto& channel : limits.channels) {
            if (!chance(70)) continue;
            ChannelLimits& c = channel.emplace();
            for (const std::size_t level : {std::size_t{1}, std::size_t{2}}) {
                if (chance(75)) {
                    LimitRange range{chance(80) ? end() : std::nullopt,
                                     chance(80) ? end() : std::nullopt};
                    // Keeps low at or below high when both ends exist.
                    if (range.low && range.high && *range.low > *range.high) {
                        std::swap(range.low, range.high);
                    }
                    for (const auto& e : {range.low, range.high}) {
                        // Each end goes into the value pool exactly, just below and just above, to
                        // probe the inclusive ends.
                        if (e) values.insert(values.end(), {*e - 0.001, *e, *e + 0.001});
                    }
                    c.ranges[level] = range;
                }
                // A state word of 0, 1 or 2 at this level, beside its range or instead of one.
                if (chance(20))
                    c.states[level] = {std::uniform_int_distribution<int>(0, 2)(random)};
            }
            // Runs of one to three records, so a single record can also raise an alarm.
            c.minViolations = std::uniform_int_distribution<int>(1, 3)(random);
        }
        AlarmEvaluator evaluator(limits);
        PlainEvaluator plain(limits);
        std::size_t events = 0;
        // Built after the pool is complete, so every collected end can be picked.
        std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
        for (int n = 1; n <= 2000; ++n) {
            TelemetryRecord record;
            // Runs of records near one value, as passes give, and jumps between them.
            for (double& value : record.ChannelValues)
                value = chance(30) ? values[pick(random)] : 5;
            const auto got = evaluator.Evaluate(record);
            const std::vector<AlarmEvent> expected = plain.Evaluate(record);
            ASSERT_EQ(got.size(), expected.size()) << "record " << n;
            events += got.size();
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].record, expected[i].record);
                EXPECT_EQ(got[i].channel, expected[i].channel);
                EXPECT_EQ(got[i].level, expected[i].level);
                EXPECT_EQ(got[i].bound, expected[i].bound);
                // NaN never equals itself, so two NaN values count as agreeing.
                EXPECT_TRUE(got[i].value == expected[i].value ||
                            (std::isnan(got[i].value) && std::isnan(expected[i].value)));
            }
        }
        // After 2000 records, the final levels must also agree channel by channel.
        for (int channel = 0; channel < kChannelCount; ++channel) {
            EXPECT_EQ(evaluator.CurrentLevel(channel), plain.CurrentLevel(channel));
        }
        // Guards against seeds where the values hardly crossed any end, which would make the
        // agreement prove little.
        EXPECT_GT(events, 1000u);  // levels changed often, in every direction
    }
}

TEST(AlarmText, LineHoldsTheSixFieldsAsTheCsvExportWritesThem) {
    const TelemetryRecord record = RecordWith(kBatteryVolt, 6412);
    std::string text(kAlarmHeaderLine);
    AppendAlarmLine(text, {42, kBatteryVolt, C, Low, 6412}, record.RxTimestamp, ".");
    AppendAlarmLine(text, {43, 28, N, None, -1.5}, record.RxTimestamp, ",");
    EXPECT_EQ(text,
              "record;rx_time;channel;value;level;bound\r\n"
              "42;2022-11-09 07:55:01.120 UTC;Battery Volt;6412;critical;low\r\n"
              "43;2022-11-09 07:55:01.120 UTC;Gyroscope X;-1,5;normal;\r\n");

    // A reception text that is no time keeps the line's six fields.
    text.clear();
    // The text holds a semicolon and double quotes, so it is quoted with each of its quotes
    // doubled, and its byte 0xE9 comes out as the two bytes 0xC3 0xA9.
    AppendAlarmLine(text, {44, kBatteryVolt, C, Low, 6412}, "07:55;\"x\"\xE9", ".");
    EXPECT_EQ(text, "44;\"07:55;\"\"x\"\"\xC3\xA9\";Battery Volt;6412;critical;low\r\n");
}

// Battery Volt runs from 7000 to 8000 over 1001 records: the warning ends lie five values in from
// each end, and critical widens the minimum and maximum by a tenth of the 1000 spread, to 6900 and
// 8100. The gyroscope spans 0 to 0.06; a tenth of that widens its ends to -0.006 and 0.066, which
// the text shows as -0.01 and 0.07.
TEST(LimitsSuggestion, WarningAtTheQuantilesCriticalWidenedAndTheTextReadsBack) {
    LimitsSuggestion suggestion;
    for (int i = 0; i <= 1000; ++i) {
        TelemetryRecord record = RecordWith(kBatteryVolt, 7000 + i);
        record.ChannelValues[28] = (i % 7) / 100.0;  // a gyroscope, in hundredths
        suggestion.Add(record);
    }
    const std::string text = suggestion.Text("sample.kss");
    EXPECT_TRUE(
        text.starts_with("; Limits suggested by kestralix-decode --suggest-limits from "
                         "1001 records of sample.kss\r\n"));
    EXPECT_NE(text.find("[Battery Volt]\r\nwarning = 7005..7995\r\ncritical = 6900..8100\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("[Gyroscope X]\r\nwarning = 0..0.06\r\ncritical = -0.01..0.07\r\n"),
              std::string::npos);
    // Proc Time stays 0 in every record and gets a comment line rather than a section, so the
    // parsed text has no limits for channel 0.
    EXPECT_NE(text.find("; Proc Time: always 0, no suggestion\r\n"), std::string::npos);
    const LimitsParse parse = ParseLimits(text);
    EXPECT_TRUE(parse.errors.empty());
    EXPECT_TRUE(parse.limits.channels[kBatteryVolt].has_value());
    EXPECT_FALSE(parse.limits.channels[0].has_value());
}

// Three times kKeptValues records exceed what the suggestion keeps, yet the single 9000 still sets
// the exact maximum.
TEST(LimitsSuggestion, BeyondTheKeptValuesTheMinimumAndMaximumStayExact) {
    LimitsSuggestion suggestion;
    const long records = 3 * static_cast<long>(LimitsSuggestion::kKeptValues);
    for (long i = 0; i < records; ++i) {
        // Values cycle through 7000 to 7999, except for one 9000 halfway through.
        suggestion.Add(RecordWith(kBatteryVolt, i == records / 2 ? 9000 : 7000 + i % 1000));
    }
    const LimitsParse parse = ParseLimits(suggestion.Text("many.kss"));
    ASSERT_TRUE(parse.errors.empty());
    const ChannelLimits& battery = *parse.limits.channels[kBatteryVolt];
    EXPECT_EQ(battery.ranges[2]->low, 6800);  // 7000 - (9000 - 7000) / 10
    EXPECT_EQ(battery.ranges[2]->high, 9200);
    // The warning ends come from the kept sample, so they are checked only to within 10.
    EXPECT_NEAR(*battery.ranges[1]->low, 7005, 10);  // the quantiles of the sample
    EXPECT_NEAR(*battery.ranges[1]->high, 7995, 10);
}

}  // namespace
}  // namespace kx
