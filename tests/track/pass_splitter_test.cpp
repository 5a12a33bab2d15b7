// Which records are on the track, where passes and lines split, and where a line meets the
// antimeridian.

#include "track/pass_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "track/track_text.h"

namespace kx {
namespace {

// Each case sets only the two GPS channels and expects HasFix and FixOf to agree: bounds of ±90
// and ±180 are inclusive, a millionth beyond them is not, NaN in either channel is not a fix, and
// 0,0 is not a fix while a zero in only one of them is.
TEST(FixRule, TakesPositionsWithinRangeThatAreNotBothZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double latitude, longitude;
        bool fix;
    };
    const Case cases[] = {
        {0, 0, false},          {0, 12.5, true},        {-33.9, 0, true},
        {90, 180, true},        {-90, -180, true},      {90.000001, 0, false},
        {-90.000001, 1, false}, {1, 180.000001, false}, {1, -180.000001, false},
        {nan, 10, false},       {10, nan, false},       {2147.483647, 1, false},
    };
    for (const Case& c : cases) {
        TelemetryRecord record;
        record.ChannelValues[kGpsLatitudeChannel] = c.latitude;
        record.ChannelValues[kGpsLongitudeChannel] = c.longitude;
        EXPECT_EQ(HasFix(record), c.fix) << c.latitude << ", " << c.longitude;
        // Checks only whether a fix comes back, so FixOf must reject exactly the records that
        // HasFix rejects.
        EXPECT_EQ(FixOf(record, 1, std::nullopt).has_value(), c.fix);
    }
}

// Writes what the splitter hands on: "P1 line" begins pass 1 ("+3" when its count is known
// then), "(lon lat)" a fix, "x(lon lat)" a crossing point, "|" a line break, "/3" a pass's end
// with its count.
class Recorder : public TrackListener {
public:
    // Grows with every callback in call order, so a whole split can be compared with one expected
    // string.
    std::string events;

    void BeginPass(const PassInfo& pass) override {
        // Indexed by the shape's underlying value, so this order has to follow the order of the
        // shape enumeration.
        static const char* kShapes[] = {"point", "line", "lines"};
        events += "P" + std::to_string(pass.number) + " " + kShapes[static_cast<int>(pass.shape)];
        // The count is written only when the pass is marked last at BeginPass; a pass longer than
        // the splitter holds begins without it, as the long-pass test expects.
        if (pass.last) events += " +" + std::to_string(pass.fixes);
        events += " ";
    }
    void AddPoint(const TrackPoint& point) override {
        // A point that is not a fix is one the splitter interpolated on the antimeridian, hence
        // the "x" marker.
        events += point.fix ? "(" : "x(";
        AppendPlainNumber(events, point.longitude);
        events += ' ';
        AppendPlainNumber(events, point.latitude);
        events += ") ";
    }
    void BreakLine() override { events += "| "; }
    void EndPass(const PassInfo& pass) override {
        events += "/" + std::to_string(pass.fixes) + " ";
    }
};

struct Fix {
    double latitude, longitude;
    // Minutes are turned into milliseconds by MakeFix, e.g. 10.001 minutes gives 600060 ms.
    double minute;  // reception time; NaN: none
};

// Altitude is fixed at 500 because no case here depends on it; receptionMillis is left unset when
// the minute is NaN, which is how a fix without a reception time is made.
TrackFix MakeFix(const Fix& f, long number) {
    TrackFix fix;
    fix.record = number;
    fix.latitude = f.latitude;
    fix.longitude = f.longitude;
    fix.altitudeKm = 500;
    if (!std::isnan(f.minute)) {
        fix.receptionMillis = static_cast<std::int64_t>(std::llround(f.minute * 60000));
    }
    return fix;
}

// Splits the fixes as a track file does: put in reception-time order first.
std::string Split(const std::vector<Fix>& fixes, std::int64_t gapMillis = kDefaultPassGapMillis) {
    // Record numbers count from 1 in input order, before sorting, so they still show where each
    // fix came from.
    std::vector<TrackFix> sorted;
    long number = 0;
    for (const Fix& f : fixes) sorted.push_back(MakeFix(f, ++number));
    // The splitter takes fixes in the order given, so this sort decides which fixes are neighbours
    // and where the time gaps fall.
    SortForPasses(sorted);
    Recorder recorder;
    PassSplitter splitter(recorder, gapMillis);
    for (TrackFix& fix : sorted) splitter.Add(std::move(fix));
    // Finish comes after the last Add so that the last pass, still held by the splitter, is handed
    // on and closed.
    splitter.Finish();
    return recorder.events;
}

TEST(PassSplitter, SplitsPassesAndLinesOnATableOfCases) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Fix> fixes;
        const char* events;
    };
    // Crossing points are interpolated linearly over the short way round. In the
    // interpolated-latitude case, 179 to -178 is 3 degrees, 1 of them before 180, so the latitude
    // is 10 + 0.000003/3 = 10.000001. Near the pole, 100 to -100 crosses 80 degrees on each side,
    // giving (89.5+88)/2 = 88.75. The gap cases show the default gap: 10 minutes apart stays in
    // one pass, 10.001 minutes (600060 ms) begins the next.
    const std::vector<Case> cases = {
        {"no fix at all", {}, ""},
        {"one fix is a point", {{10, 20, 0}}, "P1 point +1 (20 10) /1 "},
        {"a pass without crossing is one line",
         {{10, 20, 0}, {11, 21, 1}, {12, 22, 2}},
         "P1 line +3 (20 10) (21 11) (22 12) /3 "},
        {"eastward over +180: the crossing point on both sides",
         {{10, 179, 0}, {12, -179, 1}, {14, -177, 2}},
         "P1 lines +3 (179 10) x(180 11) | x(-180 11) (-179 12) (-177 14) /3 "},
        {"westward over -180",
         {{0, -179.5, 0}, {4, 179.5, 1}},
         "P1 lines +2 (-179.5 0) x(-180 2) | x(180 2) (179.5 4) /2 "},
        {"crossing twice gives three lines",
         {{0, 179, 0}, {1, -179, 1}, {2, 179, 2}},
         "P1 lines +3 (179 0) x(180 0.5) | x(-180 0.5) (-179 1) x(-180 1.5) | x(180 1.5) (179 2) "
         "/3 "},
        {"a fix on the meridian is not doubled",
         {{10, 179, 0}, {11, 180, 1}, {12, -179, 2}},
         "P1 lines +3 (179 10) (180 11) | x(-180 11) (-179 12) /3 "},
        {"a fix on the meridian is written on the side of the fix before it",
         {{10, 179, 0}, {12, -180, 1}},
         "P1 line +2 (179 10) (180 12) /2 "},
        {"and then the line crosses after it",
         {{10, 179, 0}, {12, -180, 1}, {13, -179, 2}},
         "P1 lines +3 (179 10) (180 12) | x(-180 12) (-179 13) /3 "},
        {"a pass that begins on the meridian takes the side of its next fix",
         {{10, 180, 0}, {11, -179, 1}},
         "P1 line +2 (-180 10) (-179 11) /2 "},
        {"westward from the meridian",
         {{10, -180, 0}, {11, 179, 1}, {12, 178, 2}},
         "P1 line +3 (180 10) (179 11) (178 12) /3 "},
        {"back and forth over a fix on the meridian",
         {{10, -179, 0}, {11, 180, 1}, {12, 179, 2}, {13, -180, 3}, {14, -179, 4}},
         "P1 lines +5 (-179 10) (-180 11) | x(180 11) (179 12) (180 13) | x(-180 13) (-179 14) "
         "/5 "},
        {"an interpolated latitude has the six decimals of the fixes",
         {{10, 179, 0}, {10.000003, -178, 1}},
         "P1 lines +2 (179 10) x(180 10.000001) | x(-180 10.000001) (-178 10.000003) /2 "},
        {"near the pole a step of less than 180 degrees is no crossing",
         {{88, 10, 0}, {89.5, 100, 1}, {88, -79, 2}},
         "P1 line +3 (10 88) (100 89.5) (-79 88) /3 "},
        {"near the pole a step of more than 180 degrees crosses the short way",
         {{88, 10, 0}, {89.5, 100, 1}, {88, -100, 2}},
         "P1 lines +3 (10 88) (100 89.5) x(180 88.75) | x(-180 88.75) (-100 88) /3 "},
        {"10 minutes apart is the same pass",
         {{10, 20, 0}, {11, 21, 10}},
         "P1 line +2 (20 10) (21 11) /2 "},
        {"more than 10 minutes apart is the next pass",
         {{10, 20, 0}, {11, 21, 10.001}, {12, 22, 11}},
         "P1 point +1 (20 10) /1 P2 line +2 (21 11) (22 12) /2 "},
        {"fixes are taken in reception-time order",
         {{10, 20, 30}, {11, 21, 0}},
         "P1 point +1 (21 11) /1 P2 point +1 (20 10) /1 "},
        {"a step back in time within the gap joins the pass it belongs to",
         {{10, 20, 0}, {12, 22, 20}, {11, 21, 5}},
         "P1 line +2 (20 10) (21 11) /2 P2 point +1 (22 12) /1 "},
        {"a fix without a reception time stays after the fix before it",
         {{10, 20, 0}, {11, 21, none}, {12, 22, 5}},
         "P1 line +3 (20 10) (21 11) (22 12) /3 "},
        {"a fix without a reception time does not hide a gap",
         {{10, 20, 0}, {11, 21, none}, {12, 22, 60}},
         "P1 line +2 (20 10) (21 11) /2 P2 point +1 (22 12) /1 "},
        {"fixes without a reception time before any other come first",
         {{11, 21, none}, {10, 20, 0}},
         "P1 line +2 (21 11) (20 10) /2 "},
        {"a crossing and a new pass at the same fix: the pass wins",
         {{10, 179, 0}, {12, -179, 20}},
         "P1 point +1 (179 10) /1 P2 point +1 (-179 12) /1 "},
    };
    // The case name is printed on a failure, because the loop runs every case inside one test.
    for (const Case& c : cases) EXPECT_EQ(Split(c.fixes), c.events) << c.name;
}

TEST(PassSplitter, TheGapIsTheOnePassRulesGap) {
    // Minutes 0, 1 and 3 give steps of 60000 and 120000 ms, so a 30 s gap splits both, 60 s splits
    // only the second, and 120 s splits neither.
    const std::vector<Fix> fixes = {{10, 20, 0}, {11, 21, 1}, {12, 22, 3}};
    const struct {
        std::int64_t gapMillis;
        const char* events;
    } cases[] = {
        {30'000, "P1 point +1 (20 10) /1 P2 point +1 (21 11) /1 P3 point +1 (22 12) /1 "},
        {60'000, "P1 line +2 (20 10) (21 11) /2 P2 point +1 (22 12) /1 "},
        {120'000, "P1 line +3 (20 10) (21 11) (22 12) /3 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(fixes, c.gapMillis), c.events) << c.gapMillis;
        // A step equal to the gap stays in the pass, and one millisecond more begins a new one,
        // which is the same rule Split shows above.
        EXPECT_EQ(BeginsNewPass(0, c.gapMillis, c.gapMillis), false);
        EXPECT_EQ(BeginsNewPass(0, c.gapMillis + 1, c.gapMillis), true);
    }
}

// All fixes share reception minute 0, so they form one pass; it is longer than the splitter holds,
// so BeginPass has to come before the count is known.
TEST(PassSplitter, AnnouncesALongPassAsLinesAndStillHandsOnEveryFixOnce) {
    Recorder recorder;
    PassSplitter splitter(recorder);
    // Each step is 0.001 degree and starts east of -170, so no fix reaches the antimeridian and no
    // crossing point adds an extra "(".
    const long count = static_cast<long>(PassSplitter::kHeldFixes) + 10;
    for (long n = 1; n <= count; ++n) {
        splitter.Add(MakeFix({0, -170 + 0.001 * static_cast<double>(n), 0}, n));
    }
    splitter.Finish();
    const std::string& events = recorder.events;
    // rfind at position 0 is a starts-with test: the pass is announced as "lines" with no
    // "+count".
    EXPECT_EQ(events.rfind("P1 lines (", 0), 0u) << events.substr(0, 40);  // no count yet
    EXPECT_EQ(static_cast<long>(std::count(events.begin(), events.end(), '(')), count);
    EXPECT_TRUE(events.ends_with("/" + std::to_string(count) + " "));
}

}  // namespace
}  // namespace kx
