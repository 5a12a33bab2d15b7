// kestralix-decode never reports a failure as success: an output that names an input, a full
// disk, a full standard output and a full store are all said on standard error, and every
// failure gives status 1 with the earlier files left as they were.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/headless_command.h"
#include "decode_command_runner.h"
#include "program_runner.h"
#include "scoped_mount.h"
#include "sources/kiss_log_reader.h"
#include "sources/open_files.h"
#include "test_support.h"

namespace kx {
namespace {

using Args = std::vector<std::string>;
using test::TaggedFrame;

class OutputFailuresTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    OutputFailuresTest() {
        test::WriteBytes(log, logBytes);
        test::WriteBytes(dir.File("other.kss"), test::KissDataFrame(TaggedFrame(2)));
    }

    test::TempDir dir;
    std::string log = dir.File("pass.kss");
    std::string logBytes = TimestampFrame("2023-04-01 08:15:30.125") +
                           test::KissDataFrame(TaggedFrame(1)) +
                           test::KissDataFrame(test::Bytes({1, 2, 3, 0, 0x1D, 3}) + "AB>CD");
};

// Every output option, by every name of the input (as given, relative, absolute, through a
// symbolic link, a hard link), is refused before anything is written.
TEST_F(OutputFailuresTest, AnOutputThatNamesAnInputIsRefused) {
    const test::ScopedCurrentDir cwd(dir.Path());
    std::filesystem::create_symlink(log, dir.File("link.kss"));
    ASSERT_EQ(::link(log.c_str(), dir.File("hard.kss").c_str()), 0);
    const std::string names[] = {log,        "pass.kss", "./pass.kss", dir.File("sub/../pass.kss"),
                                 "link.kss", "hard.kss"};
    std::filesystem::create_directory(dir.File("sub"));
    for (const char* option : {"--csv", "--log", "--mag", "--tlm", "--messages", "--calls"}) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(option) + " " + name);
            // A usage error, found before anything is read or written.
            EXPECT_EQ(RunDecode({"--csv", "first.csv", option, name, "other.kss", "pass.kss"}), 2);
            EXPECT_TRUE(err.str().starts_with(
                "kestralix-decode: an output cannot replace an input or another output: " + name +
                " is also an input\n"))
                << err.str();
            EXPECT_EQ(test::ReadBytes(log), logBytes);
            EXPECT_FALSE(std::filesystem::exists(dir.File("first.csv")));
        }
    }
}

// Standard output that cannot take the bytes (a full device) fails the command, whichever
// output goes there.
TEST_F(OutputFailuresTest, AFullStandardOutputFailsTheCommand) {
    const Args cases[] = {
        {"--csv", "-", log},
        {"--mag", "-", log},
        {"--tlm", "-", log},
        {"--log", "-", log},
        {"--messages", "-", log},
        {"--calls", "-", log},
        {"--csv", dir.File("written.csv"), "--log", "-", log},
        {log},  // the default export's "has been written" line
        {"--help"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(args.front());
        const test::ProgramRun run = test::RunDecodeProgram(args, {}, "/dev/full");
        EXPECT_EQ(run.status, 1);
        const std::string failed =
            "kestralix-decode: cannot write standard output: No space left on device\n";
        EXPECT_EQ(run.err.substr(0, failed.size()), failed);
    }
}

// Every output is opened before the first frame is read: one that cannot be opened leaves
// all of them unwritten.
TEST_F(OutputFailuresTest, AnOutputThatCannotBeOpenedLeavesEveryOutputUnwritten) {
    const std::string a = dir.File("a.csv"), b = dir.File("no-such-folder/b.csv"),
                      c = dir.File("c.txt");
    EXPECT_EQ(RunDecode({"--csv", a, "--mag", b, "--log", c, log}), 1);
    EXPECT_EQ(err.str(), "kestralix-decode: cannot write " + b +
                             ": No such file or directory\n"
                             "kestralix-decode: nothing was written\n");
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(c));
}

// A full disk: the export fails with its reason, the earlier export stays whole and no
// temporary file is left beside it.
TEST_F(OutputFailuresTest, AFullDiskFailsTheExportAndKeepsTheEarlierOne) {
    const std::string disk = dir.File("disk");
    std::filesystem::create_directory(disk);
    std::string whyNot;
    const auto mounted = test::ScopedMount::MakeSmallTmpfs(disk, 64 * 1024, whyNot);
    if (!mounted) GTEST_SKIP() << whyNot;

    std::string longLog;
    for (int i = 0; i < 2000; ++i) longLog += test::KissDataFrame(TaggedFrame(i));
    test::WriteBytes(dir.File("long.kss"), longLog);
    const std::string earlier = "an earlier export\r\n";
    test::WriteBytes(disk + "/out.csv", earlier);
    for (const char* option : {"--csv", "--log", "--mag"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(RunDecode({option, disk + "/out.csv", dir.File("long.kss")}), 1);
        EXPECT_EQ(err.str(),
                  "kestralix-decode: cannot write " + disk + "/out.csv: No space left on device\n");
        EXPECT_EQ(test::ReadBytes(disk + "/out.csv"), earlier);
        EXPECT_EQ(test::FolderEntries(disk), Args{"out.csv"});
    }
}

// Telemetry frames that find the store full are counted on standard error and at the end of
// the session log.
TEST_F(OutputFailuresTest, FramesThatFindTheStoreFullAreCounted) {
    std::string kiss, satnogs;
    for (int i = 0; i < RecordStore::kCapacity + 7; ++i) {
        kiss += test::KissDataFrame(TaggedFrame(i % 1000));
        satnogs += "2022-11-10 07:40:01|" + HexBytesText(TaggedFrame(i)) + "\r\n";
    }
    test::WriteBytes(dir.File("full.kss"), kiss);
    test::WriteBytes(dir.File("full.txt"), satnogs);
    const std::string counted = "record store full: 10000 records, 7 telemetry frames not decoded";
    for (const Args& args : {Args{"--log", "-", dir.File("full.kss")},
                             Args{"--satnogs", "--log", "-", dir.File("full.txt")}}) {
        SCOPED_TRACE(args.at(args.size() - 1));
        EXPECT_EQ(RunDecode(args), 0);
        EXPECT_EQ(err.str(), "kestralix-decode: " + counted + "\n");
        EXPECT_EQ(test::LogLines(out.str()).back(), counted);
    }
    EXPECT_EQ(RunDecode({"--log", "-", log}), 0);
    EXPECT_EQ(err.str(), "");
}

// Each file starts without a reception time: frames before a file's first timestamp frame
// never take the time of an earlier file, in the same selection or in an earlier load.
TEST_F(OutputFailuresTest, ReceptionTimesDoNotCarryOverFromFileToFile) {
    const std::string untimed = dir.File("z-untimed.kss");
    test::WriteBytes(untimed,
                     test::KissDataFrame(TaggedFrame(3)) + test::KissDataFrame(TaggedFrame(4)));
    const struct {
        const char* name;
        Args earlierLoad;
        Args load;
    } cases[] = {
        {"same selection", {}, {log, untimed}},
        {"later load", {log}, {untimed}},
        {"untimed file first", {}, {untimed, dir.File("zz-timed.kss")}},
    };
    test::WriteBytes(dir.File("zz-timed.kss"), logBytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        FrameEvents port;
        FrameRouter router{session, port};
        for (const Args* selection : {&c.earlierLoad, &c.load}) {
            ResetForLoad(session, port);
            SetSelection(session, *selection, ReaderKind::KissLog);
            ASSERT_EQ(LoadSelection(router, ReaderKind::KissLog).Text(), "");
        }
        int untimedRecords = 0;
        for (int n = 1; n <= session.Store.RecordCount(); ++n) {
            const TelemetryRecord& record = session.Store.At(n);
            const bool fromUntimed = record.ChannelValues[0] >= 3;
            untimedRecords += fromUntimed ? 1 : 0;
            EXPECT_EQ(record.RxTimestamp, fromUntimed ? "" : "2023-04-01 08:15:30.125 UTC") << n;
        }
        EXPECT_EQ(untimedRecords, 2);
    }
}

}  // namespace
}  // namespace kx
