// The pass report (--passes): passes split at gaps longer than the pass gap, from inputs in
// any order of time, and the records without a reception time counted apart.

#include <gtest/gtest.h>

#include "archive_test_support.h"
#include "decode_command_runner.h"

namespace kx {
namespace {

using Args = std::vector<std::string>;

constexpr std::int64_t kT0 = 1667980396560;  // 2022-11-09 07:53:16.560

// A KISS log with one random telemetry frame at each of `offsets` (milliseconds after kT0),
// in that order.
std::string LogAt(std::vector<std::int64_t> offsets, unsigned seed) {
    for (std::int64_t& offset : offsets) offset += kT0;
    return test::RandomTelemetryLogAt(offsets, seed);
}

class PassReportTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    test::TempDir dir;
    std::string report = dir.File("passes.csv");
};

TEST_F(PassReportTest, SplitsWhereTheGapIsLongerThanThePassGap) {
    const std::string header = "pass;start;end;duration_s;records;max_gap_s;stations\r\n";
    const struct {
        const char* name;
        std::vector<std::int64_t> offsets;
        Args options;
        std::string lines;
    } cases[] = {
        {"exactly the gap stays in the pass",
         {0, 600000},
         {},
         "1;2022-11-09 07:53:16.560 UTC;2022-11-09 08:03:16.560 UTC;600.000;2;600.000;1\r\n"},
        {"one millisecond more begins a pass",
         {0, 600001},
         {},
         "1;2022-11-09 07:53:16.560 UTC;2022-11-09 07:53:16.560 UTC;0.000;1;0.000;1\r\n"
         "2;2022-11-09 08:03:16.561 UTC;2022-11-09 08:03:16.561 UTC;0.000;1;0.000;1\r\n"},
        {"--pass-gap with a fraction",
         {0, 1500, 3000, 4501, 4600},
         {"--pass-gap", "1.5"},
         "1;2022-11-09 07:53:16.560 UTC;2022-11-09 07:53:19.560 UTC;3.000;3;1.500;1\r\n"
         "2;2022-11-09 07:53:21.061 UTC;2022-11-09 07:53:21.160 UTC;0.099;2;0.099;1\r\n"},
        {"records out of order in one file",
         {20000, 0, 5000},
         {"--pass-gap", "15"},
         "1;2022-11-09 07:53:16.560 UTC;2022-11-09 07:53:36.560 UTC;20.000;3;15.000;1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(dir.File("a.kss"), LogAt(c.offsets, 1));
        for (const bool all : {false, true}) {
            Args args = c.options;
            if (all) args.push_back("--all");
            for (const std::string& a : Args{"--passes", report, dir.File("a.kss")})
                args.push_back(a);
            ASSERT_EQ(RunDecode(args), 0) << err.str();
            EXPECT_EQ(test::ReadBytes(report), header + c.lines) << (all ? "--all" : "");
        }
    }
}

TEST_F(PassReportTest, SortsTheReceptionsOfSeveralFiles) {
    // The later file's records come first: the passes are still in time order.
    test::WriteBytes(dir.File("a.kss"), LogAt({700000, 701000}, 1));
    test::WriteBytes(dir.File("b.kss"), LogAt({0, 1000, 650000}, 2));
    for (const bool all : {false, true}) {
        Args args{"--passes", "-", dir.File("a.kss"), dir.File("b.kss")};
        if (all) args.push_back("--all");
        ASSERT_EQ(RunDecode(args), 0) << err.str();
        EXPECT_EQ(out.str(),
                  "pass;start;end;duration_s;records;max_gap_s;stations\r\n"
                  "1;2022-11-09 07:53:16.560 UTC;2022-11-09 07:53:17.560 UTC;1.000;2;1.000;1\r\n"
                  "2;2022-11-09 08:04:06.560 UTC;2022-11-09 08:04:57.560 UTC;51.000;3;50.000;1\r\n")
            << (all ? "--all" : "");
    }
}

TEST_F(PassReportTest, HoldsPassesOnlyAndCountsRecordsWithoutReceptionTimeOnStandardError) {
    // Frames before the first timestamp frame have no reception time; a SatNOGS time has no
    // milliseconds and keeps its form.
    const std::string untimed = test::KissDataFrame(std::string(101, '\x22'));
    test::WriteBytes(dir.File("a.kss"), untimed + untimed + LogAt({0}, 1));
    ASSERT_EQ(RunDecode({"--passes", "-", dir.File("a.kss")}), 0) << err.str();
    EXPECT_EQ(out.str(),
              "pass;start;end;duration_s;records;max_gap_s;stations\r\n"
              "1;2022-11-09 07:53:16.560 UTC;2022-11-09 07:53:16.560 UTC;0.000;1;0.000;1\r\n");
    EXPECT_EQ(err.str(),
              "kestralix-decode: 2 records have no reception time; they are in no pass of "
              "standard output\n");

    test::WriteBytes(dir.File("only.kss"), untimed);
    ASSERT_EQ(RunDecode({"--all", "--passes", dir.File("p.csv"), dir.File("only.kss")}), 0)
        << err.str();
    EXPECT_EQ(test::ReadBytes(dir.File("p.csv")),
              "pass;start;end;duration_s;records;max_gap_s;stations\r\n");
    EXPECT_EQ(err.str(),
              "kestralix-decode: 1 records have no reception time; they are in no pass "
              "of " +
                  dir.File("p.csv") + "\n");

    const std::string hex(202, 'A');
    test::WriteBytes(dir.File("s.csv"), "2022-11-09 07:53:16|" + hex + "\r\n");
    ASSERT_EQ(RunDecode({"--satnogs", "--passes", "-", dir.File("s.csv")}), 0) << err.str();
    EXPECT_EQ(out.str(),
              "pass;start;end;duration_s;records;max_gap_s;stations\r\n"
              "1;2022-11-09 07:53:16;2022-11-09 07:53:16;0.000;1;0.000;1\r\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(PassReportTest, RejectsSpansThatAreNotSeconds) {
    test::WriteBytes(dir.File("a.kss"), LogAt({0}, 1));
    for (const char* value : {"-1", "x", "1e10", "inf"}) {
        EXPECT_EQ(RunDecode({"--pass-gap", value, "--passes", "-", dir.File("a.kss")}), 2);
        EXPECT_NE(err.str().find("--pass-gap needs a number of seconds, not " + std::string(value)),
                  std::string::npos)
            << err.str();
        EXPECT_EQ(RunDecode({"--dedupe", value, dir.File("a.kss")}), 2) << value;
    }
    EXPECT_EQ(RunDecode({"--pass-gap", "5", dir.File("a.kss")}), 2);
    EXPECT_NE(err.str().find("--pass-gap needs --passes"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace kx
