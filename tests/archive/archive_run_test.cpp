// kestralix-decode --all and the archive outputs: the same bytes as the exports of the store,
// every record beyond the store's limit, standard input, and failures that write nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "app/headless_command.h"
#include "archive_test_support.h"
#include "decode_command_runner.h"

namespace kx {
namespace {

using Args = std::vector<std::string>;

class ArchiveRunTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    std::string Copy(const std::string& fixture) {
        const std::string path = dir.File(fixture);
        test::WriteBytes(path, test::ReadBytes(std::string(KX_FIXTURES_DIR) + "/" + fixture));
        return path;
    }

    test::TempDir dir;
};

TEST_F(ArchiveRunTest, AllWritesTheSameBytesAsTheStoreBelowItsLimit) {
    const std::string kss = Copy("golden.kss");
    const std::string satnogs = Copy("golden_satnogs.csv");
    const struct {
        Args options;
        std::string input;
    } inputs[] = {{{}, kss}, {{"--satnogs"}, satnogs}, {{"--record", "2"}, kss}};
    for (const auto& input : inputs) {
        for (const char* output : {"--csv", "--mag", "--tlm", "--log", "--messages", "--calls"}) {
            Args store = input.options, all = input.options;
            store.insert(store.end(), {output, dir.File("store.out"), input.input});
            all.insert(all.end(), {"--all", output, dir.File("all.out"), input.input});
            ASSERT_EQ(RunDecode(store), 0) << output << err.str();
            ASSERT_EQ(RunDecode(all), 0) << output << err.str();
            EXPECT_EQ(test::ReadBytes(dir.File("all.out")), test::ReadBytes(dir.File("store.out")))
                << output << " " << input.input;
            // The same through standard output.
            all.back() = input.input;
            all[all.size() - 2] = "-";
            ASSERT_EQ(RunDecode(all), 0);
            EXPECT_EQ(out.str(), test::ReadBytes(dir.File("store.out"))) << output;
        }
    }
}

TEST_F(ArchiveRunTest, AllTakesEveryRecordBeyondTheStore) {
    const std::string log = dir.File("year.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(10050, 1668023446125));

    ASSERT_EQ(RunDecode({"--csv", dir.File("store.csv"), log}), 0);
    ASSERT_EQ(RunDecode({"--all", "--csv", dir.File("all.csv"), "--log", dir.File("all.log"), log}),
              0)
        << err.str();
    const auto storeRows = test::CsvRows(test::ReadBytes(dir.File("store.csv")));
    const auto allRows = test::CsvRows(test::ReadBytes(dir.File("all.csv")));
    ASSERT_EQ(storeRows.size(), 10001u);
    ASSERT_EQ(allRows.size(), 10051u);
    EXPECT_TRUE(std::equal(storeRows.begin(), storeRows.end(), allRows.begin()));
    EXPECT_EQ(allRows.back()[0], "2022-11-09 22:38:15.125 UTC");
    const std::string allLog = test::ReadBytes(dir.File("all.log"));
    EXPECT_EQ(test::LogLines(allLog).size(), 1u + 10050u);
    EXPECT_EQ(allLog.rfind("kiss frames: 40200\r\n", 0), 0u);
    EXPECT_EQ(err.str(), "");

    // A database without --all holds what the store would hold, and says what it left out.
    ASSERT_EQ(RunDecode({"--db", dir.File("store.sqlite"), log}), 0);
    EXPECT_EQ(test::SqliteRows(dir.File("store.sqlite"), "SELECT count(*) FROM records"),
              (std::vector<std::vector<std::string>>{{"10000"}}));
    EXPECT_NE(err.str().find("50 telemetry frames not decoded"), std::string::npos) << err.str();
}

TEST_F(ArchiveRunTest, ReadsStandardInput) {
    const std::string log = dir.File("pass.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(30, 1668023446125));
    ASSERT_EQ(RunDecode({"--csv", "-", log}), 0);
    const std::string expected = out.str();

    for (const Args& args : {Args{"--all", "--csv", "-", "-"}, Args{"--csv", "-", "-"}}) {
        const test::ProgramRun run = test::RunDecodeProgram(args, {}, "", log);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
    const test::ProgramRun noOutput = test::RunDecodeProgram({"-"}, {}, "", log);
    EXPECT_EQ(noOutput.status, 2);
    EXPECT_NE(noOutput.err.find("standard input (-) needs an output option"), std::string::npos);
}

TEST_F(ArchiveRunTest, AFailedOutputWritesNothingAndKeepsEarlierFiles) {
    const std::string log = Copy("golden.kss");
    const std::string csv = dir.File("pass.csv");
    test::WriteBytes(csv, "earlier export");
    // Inputs under other names: a symbolic and a hard link to the log, and a limits file.
    const std::string symlink = dir.File("link.csv"), hardLink = dir.File("hard.csv");
    std::filesystem::create_symlink(log, symlink);
    std::filesystem::create_hard_link(log, hardLink);
    const std::string limits = dir.File("mine.ini");
    test::WriteBytes(limits, "[Battery Volt]\nwarning = 7000..8300\n");
    const std::string logBytes = test::ReadBytes(log), limitsBytes = test::ReadBytes(limits);
    const auto entriesBefore = dir.Entries();

    const struct {
        Args args;
        int status;
        std::string message;
    } cases[] = {
        {{"--all", "--csv", csv, "--mag", dir.File("missing/pass_mag.csv"), log},
         1,
         "cannot write " + dir.File("missing/pass_mag.csv")},
        {{"--all", "--csv", csv, "--db", dir.File("missing/pass.sqlite"), log},
         1,
         "cannot open database"},
        // No output may be an input or another output's file, by any name: refused before
        // anything is read or written.
        {{"--all", "--csv", csv, "--mag", log, log},
         2,
         "an output cannot replace an input or another output: " + log + " is also an input"},
        {{"--csv", symlink, log}, 2, symlink + " is also an input"},
        {{"--all", "--csv", hardLink, log}, 2, hardLink + " is also an input"},
        {{"--limits", limits, "--suggest-limits", limits, log}, 2, limits + " is also an input"},
        {{"--limits", limits, "--alarms", dir.File("./mine.ini"), log},
         2,
         dir.File("./mine.ini") + " is also an input"},
        {{"--track", dir.File("x.gpx"), "--csv", dir.File("x.gpx"), log},
         2,
         dir.File("x.gpx") + " is named by two outputs"},
        {{"--limits", limits, "--alarms", csv, "--csv", csv, log},
         2,
         csv + " is named by two outputs"},
        {{"--all", "--db", dir.File("a.db"), "--passes", dir.File("sub/../a.db"), log},
         2,
         "is named by two outputs"},
        {{"--all", "--csv", csv, "--influx", "http://127.0.0.1:1/write?db=x#part", log},
         2,
         "write URL without a fragment (#)"},
        {{"--all", "--csv", csv, "--tlm", dir.File("x.tlm"), "--record", "99", log},
         2,
         "--record 99 is not a loaded record (1 to 2)"},
        {{"--all", "--csv", csv, "--influx", "ftp://host/write", log},
         2,
         "--influx needs an http:// or https:// write URL"},
        {{"--all", "--csv", csv, "--influx", "ftp://alice:S3cretPW@host/write", log},
         2,
         "write URL without a fragment (#) and without a precision other than ms, not "
         "ftp://host/write\n"},
        // Found before the input is read, not when the first post fails.
        {{"--all", "--csv", csv, "--influx", "http://127.0.0.1:1/wr ite?db=x", log},
         2,
         "--influx needs an http:// or https:// write URL"},
        {{"--all", "--csv", csv, "--influx-out", "-", "--station", "a\\b", log},
         2,
         "--station needs a UTF-8 name"},
        {{"--all", "--csv", csv, "--influx-out", "-", "--station", "GS \xC3(", log},
         2,
         "--station needs a UTF-8 name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunDecode(c.args), c.status) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find("S3cretPW"), std::string::npos) << err.str();
        // A usage error is told as every other one: with the usage text.
        EXPECT_EQ(err.str().find("usage: kestralix-decode") != std::string::npos, c.status == 2)
            << c.message;
        EXPECT_EQ(test::ReadBytes(csv), "earlier export") << c.message;
        EXPECT_EQ(test::ReadBytes(log), logBytes) << c.message;
        EXPECT_EQ(test::ReadBytes(limits), limitsBytes) << c.message;
        EXPECT_EQ(dir.Entries(), entriesBefore) << c.message;
    }
}

TEST_F(ArchiveRunTest, CountsTornAndForeignFramesAndGoesOn) {
    // A frame cut short between two FENDs, a relayed message (not counted), a good frame, and
    // a last frame cut off by a write that stopped part-way.
    const std::string log = dir.File("torn.kss");
    test::WriteBytes(log,
                     test::KissDataFrame(std::string(60, '\x01')) +
                         test::KissDataFrame(test::Bytes({1, 2, 3, 0x00, 0x1D, 0x03}) + "AB>CD") +
                         test::RandomTelemetryLog(2, 1668023446125) +
                         test::KissDataFrame(std::string(101, '\x02')).substr(0, 41));
    ASSERT_EQ(RunDecode({"--all", "--csv", dir.File("torn.csv"), log}), 0);
    EXPECT_EQ(err.str(),
              "kestralix-decode: 1 frames skipped: neither telemetry (101 or 105 frame bytes) nor "
              "a relayed message\n"
              "kestralix-decode: " +
                  log + " ends inside a frame: its last 40 bytes were skipped\n");
    EXPECT_EQ(test::CsvRows(test::ReadBytes(dir.File("torn.csv"))).size(), 3u);

    // The same log through a FIFO: the torn end is found while reading, since a pipe cannot be
    // read a second time.
    const std::string fifo = dir.File("torn.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { test::WriteBytes(fifo, test::ReadBytes(log)); });
    const int status = RunDecode({"--all", "--csv", dir.File("piped.csv"), fifo});
    writer.join();
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.str().find(fifo + " ends inside a frame: its last 40 bytes were skipped\n"),
              std::string::npos)
        << err.str();
}

TEST_F(ArchiveRunTest, AFullStandardOutputIsAFailure) {
    const std::string log = Copy("golden.kss");
    const test::ProgramRun run =
        test::RunDecodeProgram({"--all", "--csv", "-", log}, {}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write standard output"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kx
