// Whole-path checks against files written out by hand: a small KISS log and its CSV export,
// a small SatNOGS export and its session log.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/headless_command.h"
#include "test_support.h"

namespace kx {
namespace {

std::string Fixture(const std::string& name) {
    return std::string(KX_FIXTURES_DIR) + "/" + name;
}

TEST(GoldenFiles, KissLogGivesItsCsvExport) {
    std::ostringstream out, err;
    ASSERT_EQ(RunDecodeCommand({"--csv", "-", Fixture("golden.kss")}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), test::ReadBytes(Fixture("golden.csv")));
}

TEST(GoldenFiles, KissLogListsItsRelayedMessage) {
    std::ostringstream out, err;
    ASSERT_EQ(RunDecodeCommand({"--messages", "-", Fixture("golden.kss")}, out, err), 0);
    EXPECT_EQ(out.str(), "2022-11-09 19:51:40  QX1AB>CQ:HI\r\n");
}

TEST(GoldenFiles, SatnogsExportGivesItsSessionLog) {
    // A copy, read by its relative name so that the "file: " line is the same everywhere.
    const test::TempDir dir;
    std::filesystem::copy_file(Fixture("golden_satnogs.csv"), dir.File("golden_satnogs.csv"));
    const test::ScopedCurrentDir cwd(dir.Path());
    std::ostringstream out, err;
    ASSERT_EQ(RunDecodeCommand({"--satnogs", "--log", "-", "golden_satnogs.csv"}, out, err), 0)
        << err.str();
    EXPECT_EQ(out.str(), test::ReadBytes(Fixture("golden_satnogs.log")));
    EXPECT_EQ(test::ReadBytes("golden_satnogs.csv"),
              test::ReadBytes(Fixture("golden_satnogs.csv")));
}

}  // namespace
}  // namespace kx
