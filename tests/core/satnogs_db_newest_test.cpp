// The newest records of SatNOGS DB's frames when the window's store holds fewer: which frames
// stay, with further observers' copies and relayed messages, and how many records all make.

#include "sources/satnogs_db_newest.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// A telemetry frame's hex (101 bytes) of byte `b`, and a relayed message's.
std::string Telemetry(char b) {
    return std::string(202, b);
}
const std::string kMessage =
    "82869800"
    "1D03"
    "68656C6C6F";

std::vector<std::string> Kept(const std::vector<SatnogsDbFrame>& frames) {
    std::vector<std::string> kept;
    for (const SatnogsDbFrame& f : frames)
        kept.push_back(f.time + " " + f.hex.substr(0, 2) + " " + f.observer);
    return kept;
}

TEST(SatnogsDbNewest, KeepsTheFramesOfTheNewestRecords) {
    // In page order (not sorted): three times; at 00:02 two distinct frames, one of them from
    // a second observer too, and a message.
    const std::vector<SatnogsDbFrame> pages{
        {"2022-11-09 00:01", Telemetry('1'), "A"}, {"2022-11-09 00:03", Telemetry('3'), "A"},
        {"2022-11-09 00:02", Telemetry('2'), "A"}, {"2022-11-09 00:02", kMessage, "A"},
        {"2022-11-09 00:02", Telemetry('4'), "A"}, {"2022-11-09 00:02", Telemetry('2'), "B"},
    };
    struct Case {
        long records;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {10,
         {"2022-11-09 00:03 33 A", "2022-11-09 00:02 22 A", "2022-11-09 00:02 82 A",
          "2022-11-09 00:02 44 A", "2022-11-09 00:02 22 B", "2022-11-09 00:01 11 A"}},
        {3,
         {"2022-11-09 00:03 33 A", "2022-11-09 00:02 22 A", "2022-11-09 00:02 82 A",
          "2022-11-09 00:02 44 A", "2022-11-09 00:02 22 B"}},
        // The cut falls inside 00:02: its first frame stays with its second observer's copy.
        {2, {"2022-11-09 00:03 33 A", "2022-11-09 00:02 22 A", "2022-11-09 00:02 22 B"}},
        {1, {"2022-11-09 00:03 33 A"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        std::vector<SatnogsDbFrame> frames = pages;
        EXPECT_EQ(KeepNewestSatnogsDbRecords(frames, c.records), 4) << c.records;
        EXPECT_EQ(Kept(frames), c.kept) << c.records;
    }
}

}  // namespace
}  // namespace kx
