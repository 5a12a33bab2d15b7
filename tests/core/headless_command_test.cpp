// kestralix-decode: arguments, outputs and exit status, in-process and as the built program.

#include "app/headless_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "decode_command_runner.h"
#include "export/csv_export.h"
#include "sources/kiss_log_reader.h"
#include "test_support.h"

// The process environment, handed unchanged to the spawned program.
extern char** environ;

namespace kx {
namespace {

using Args = std::vector<std::string>;

// The runner supplies RunDecode, the captured out and err streams, and TimestampFrame.
class DecodeCommandTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    // The log holds a timestamp frame, two telemetry frames and one marked frame that is not
    // telemetry. So it loads two records and one relayed message, as the later tests count them.
    DecodeCommandTest() {
        std::string first = test::ZeroFrame();
        test::SetFrameBytes(first, 9, {0x63, 0x6B, 0xA9, 0x00});  // 2022-11-09 13:20:00
        test::SetFrameBytes(first, 13, {0, 1});
        std::string second = test::ZeroFrame();
        test::SetFrameBytes(second, 13, {0, 2});
        test::WriteBytes(
            log, TimestampFrame("2023-04-01 08:15:30.125") + test::KissDataFrame(first) +
                     test::KissDataFrame(second) +
                     test::KissDataFrame(test::Bytes({1, 2, 3, 0x00, 0x1D, 0x03}) + "AB>CD"));
    }

    test::TempDir dir;
    std::string log = dir.File("pass.kss");
};

// Every usage error exits 2, names the problem with the usage text on standard error, and writes
// nothing to standard output. Record numbers are checked against the records actually loaded: two
// from pass.kss, none from empty.kss, hence "1 to 0".
TEST_F(DecodeCommandTest, RejectsUsageErrorsWithStatusTwo) {
    test::WriteBytes(dir.File("empty.kss"), "");
    const struct {
        Args args;
        const char* message;
    } cases[] = {
        {{}, "no FILE given"},
        {{"--csv", "-"}, "no FILE given"},
        {{"--bogus", log}, "unknown option --bogus"},
        {{log, "--csv"}, "--csv needs a value"},
        {{"--record", "x", log}, "--record needs a record number, not x"},
        {{"--record", "2x", log}, "--record needs a record number"},
        {{"--record", "0", log}, "--record 0 is not a loaded record (1 to 2)"},
        {{"--record", "3", log}, "--record 3 is not a loaded record (1 to 2)"},
        {{"--record", "-1", log}, "--record -1 is not a loaded record"},
        {{"--record", "1", dir.File("empty.kss")}, "--record 1 is not a loaded record (1 to 0)"},
        {{"--csv", "-", "--log", "-", log}, "only one output can go to standard output"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunDecode(c.args), 2) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("usage: kestralix-decode"), std::string::npos) << c.message;
        EXPECT_EQ(out.str(), "") << c.message;
    }
    // The only files present are the two inputs, so no output file was created.
    EXPECT_EQ(dir.Entries(), (Args{"empty.kss", "pass.kss"}));  // nothing was written
}

TEST_F(DecodeCommandTest, AnswersHelpAndVersion) {
    EXPECT_EQ(RunDecode({"--help"}), 0);
    EXPECT_EQ(out.str().rfind("usage: kestralix-decode [--csv PATH]", 0), 0u);
    // --version is answered even when a file is also given, and nothing goes to standard error.
    EXPECT_EQ(RunDecode({log, "--version"}), 0);
    EXPECT_EQ(out.str(), "kestralix-decode Version 1.1    (09 Nov 2022)\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(DecodeCommandTest, ReportsAnUnreadableInputWithStatusOne) {
    // One missing input fails the whole run with status 1, even though the other input and the CSV
    // path are fine.
    EXPECT_EQ(RunDecode({"--csv", dir.File("out.csv"), log, dir.File("missing.kss")}), 1);
    EXPECT_EQ(err.str(), "kestralix-decode: cannot read " + dir.File("missing.kss") +
                             ": No such file or directory\n");
    EXPECT_EQ(RunDecode({dir.Path().string()}), 1);
    EXPECT_EQ(err.str(),
              "kestralix-decode: cannot read " + dir.Path().string() + ": Is a directory\n");
    // Neither failing run left an output behind.
    EXPECT_EQ(dir.Entries(), Args{"pass.kss"});
}

TEST_F(DecodeCommandTest, ReportsAnUnwritableOutputWithStatusOne) {
    const std::string bad = dir.File("no-such-folder/out.csv");
    // The same failure holds whether or not --all is given.
    for (const Args& args : {Args{"--csv", bad, log}, Args{"--all", "--csv", bad, log}}) {
        EXPECT_EQ(RunDecode(args), 1);
        EXPECT_EQ(err.str().rfind("kestralix-decode: cannot write " + bad + ": ", 0), 0u)
            << err.str();
    }
    // An empty name is no file, with or without --all.
    for (const Args& args : {Args{"--csv=", log}, Args{"--all", "--mag=", log}}) {
        EXPECT_EQ(RunDecode(args), 1);
        EXPECT_EQ(err.str(), "kestralix-decode: cannot write : No such file or directory\n");
    }
    EXPECT_EQ(dir.Entries(), Args{"pass.kss"});
}

TEST_F(DecodeCommandTest, WritesTheCsvBesideTheLastFileByDefault) {
    test::WriteBytes(dir.File("Z-last.kss"), test::KissDataFrame(test::ZeroFrame()));
    // The CSV is named after Z-last.kss although it is given first, and pass.kss's records lead
    // the file in both argument orders.
    for (const Args& args :
         {Args{dir.File("Z-last.kss"), log}, Args{"--all", dir.File("Z-last.kss"), log}}) {
        EXPECT_EQ(RunDecode(args), 0);
        EXPECT_EQ(out.str(), dir.File("Z-last.csv") + " has been written\n");
        const auto lines = test::LogLines(test::ReadBytes(dir.File("Z-last.csv")));
        ASSERT_EQ(lines.size(), 4u);  // header and the three records of both files
        EXPECT_EQ(lines[1].rfind("2023-04-01 08:15:30.125 UTC;1;", 0), 0u);
        std::filesystem::remove(dir.File("Z-last.csv"));
    }
}

// The CSV export of a SatNOGS file "x.csv" is named "x.csv" too: it must not replace its input.
TEST_F(DecodeCommandTest, NeverWritesTheDefaultExportOverALoadedFile) {
    const std::string input = dir.File("pass.csv");
    const std::string line = "2022-11-09 19:50:46|" + std::string(202, '0') + "\r\n";
    test::WriteBytes(input, line);
    // A SatNOGS input x.csv would get the default export x.csv, so the run is refused with status
    // 1 and the input stays byte for byte the same.
    EXPECT_EQ(RunDecode({"--satnogs", input}), 1);
    EXPECT_EQ(err.str(),
              "kestralix-decode: cannot write " + input + ": it is a loaded input file\n");
    EXPECT_EQ(test::ReadBytes(input), line);

    // An archive read back whose name ends in ".csv" is kept as well.
    const std::string archive = dir.File("archive.csv");
    ASSERT_EQ(RunDecode({"--db", archive, log}), 0) << err.str();
    const std::string archiveBytes = test::ReadBytes(archive);
    // Reading the archive back would name the default export after it too, so that run is refused
    // the same way.
    EXPECT_EQ(RunDecode({"--from-db", archive}), 1);
    EXPECT_EQ(err.str(),
              "kestralix-decode: cannot write " + archive + ": it is a loaded input file\n");
    EXPECT_EQ(test::ReadBytes(archive), archiveBytes);
}

TEST_F(DecodeCommandTest, WritesEachRequestedOutput) {
    const std::string csv = dir.File("o.csv"), mag = dir.File("o_mag.csv"),
                      messages = dir.File("m.txt"), calls = dir.File("c.txt");
    EXPECT_EQ(RunDecode({"--csv", csv, "--mag", mag, "--messages", messages, "--calls", calls,
                         "--log", "-", log}),
              0);
    EXPECT_EQ(err.str(), "");
    const auto logLines = test::LogLines(out.str());
    ASSERT_EQ(logLines.size(), 3u);
    // The figure is twice the number of KISS frames in the file: the four frames here give 8, and
    // one frame gives 2 below.
    EXPECT_EQ(logLines[0], "kiss frames: 8");
    EXPECT_EQ(logLines[1].rfind("2023-04-01 08:15:30.125 UTC | 0000000000000000636BA9000001", 0),
              0u);
    EXPECT_EQ(test::ReadBytes(messages), "2023-04-01 08:15:30.125 UTC  AB>CD\r\n");
    // The calls file holds the part of the relayed message before '>'.
    EXPECT_EQ(test::ReadBytes(calls), "AB\r\n");

    Session session;
    FrameEvents port;
    FrameRouter router{session, port};
    // The CSV must match what CsvExportText makes from a session loaded directly, without the
    // command.
    LoadKissLog(router, log);
    EXPECT_EQ(test::ReadBytes(csv), CsvExportText(session.Store));
    EXPECT_EQ(test::LogLines(test::ReadBytes(mag)).size(), 3u);
}

TEST_F(DecodeCommandTest, ReportsTheRecordNamedByRecord) {
    // Without --record, the report shows the first record, whose time bytes were set in the
    // constructor. The second record's are zero, so it shows the epoch.
    EXPECT_EQ(RunDecode({"--tlm", "-", log}), 0);
    EXPECT_EQ(test::LogLines(out.str()).at(3), "OBC Timestamp: 2022-11-09 13:20:00");
    EXPECT_EQ(RunDecode({log, "--record=2", "--tlm", "-"}), 0);
    EXPECT_EQ(test::LogLines(out.str()).at(3), "OBC Timestamp: 1970-01-01 00:00:00");
    EXPECT_EQ(test::LogLines(out.str()).at(5), "Proc Time: 2 ms");
}

TEST_F(DecodeCommandTest, ShowsTheEmptyViewWhenNothingWasDecoded) {
    test::WriteBytes(dir.File("empty.kss"), "");
    // An input with no records still exits 0 and prints the report with its values blank.
    EXPECT_EQ(RunDecode({"--tlm", "-", dir.File("empty.kss")}), 0);
    const auto lines = test::LogLines(out.str());
    EXPECT_EQ(lines.at(3), "");
    EXPECT_EQ(lines.at(5), "Proc Time:  ms");
}

TEST_F(DecodeCommandTest, TakesFilesAfterDoubleDashAsFiles) {
    const test::ScopedCurrentDir cwd(dir.Path());
    test::WriteBytes("-dash.kss", test::KissDataFrame(test::ZeroFrame()));
    // After "--", "-dash.kss" is taken as a file rather than an option.
    EXPECT_EQ(RunDecode({"--log", "-", "--", "-dash.kss"}), 0);
    EXPECT_EQ(test::LogLines(out.str()).at(0), "kiss frames: 2");
}

TEST_F(DecodeCommandTest, ReadsSatnogsExportsInPathOrder) {
    test::WriteBytes(dir.File("b.csv"), "2022-11-10 07:40:02|00\n");
    test::WriteBytes(dir.File("A.csv"), "2022-11-10 07:40:01|00\r\n");
    // b.csv is given first, yet A.csv is read first. Each file adds four log lines, its "file: "
    // line among them.
    EXPECT_EQ(RunDecode({"--satnogs", "--log", "-", dir.File("b.csv"), dir.File("A.csv")}), 0);
    const auto lines = test::LogLines(out.str());
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "file: " + dir.File("A.csv"));
    EXPECT_EQ(lines[4], "file: " + dir.File("b.csv"));
    EXPECT_EQ(test::ReadBytes(dir.File("b.csv")), "2022-11-10 07:40:02|00\n");  // only read
}

// Runs the built program with `args`, its standard output going to `stdoutPath`; returns the
// exit status.
int RunProgram(const Args& args, const std::string& stdoutPath) {
    // Standard output goes to stdoutPath, truncated each time, and standard error is discarded, so
    // only the status and output are compared.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argStrings{KX_DECODE_PROGRAM};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The strings stay in argStrings for the whole call, so the char pointers in argv remain valid
    // until posix_spawn has used them.
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // A failed spawn, or a child that did not exit normally, gives −1, which no expected status
    // matches.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The built program must write the same bytes as the in-process run and give the same statuses: 2
// for a usage error, 1 for an unreadable input.
TEST_F(DecodeCommandTest, TheBuiltProgramGivesTheSameResultsAndStatus) {
    const std::string stdoutPath = dir.File("stdout.txt");
    EXPECT_EQ(RunProgram({"--csv", "-", log}, stdoutPath), 0);
    EXPECT_EQ(RunDecode({"--csv", "-", log}), 0);
    EXPECT_EQ(test::ReadBytes(stdoutPath), out.str());
    EXPECT_EQ(RunProgram({"--bogus", log}, stdoutPath), 2);
    EXPECT_EQ(RunProgram({dir.File("missing.kss")}, stdoutPath), 1);
}

}  // namespace
}  // namespace kx
