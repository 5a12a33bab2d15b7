// Inputs are opened once and only read: things that are no file are refused with the real
// reason, a FIFO's data all arrive, a read error part-way is a failure with its reason, and a
// log read in blocks gives what the whole log gives.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/headless_command.h"
#include "program_runner.h"
#include "sources/kiss_fend_splitter.h"
#include "sources/kiss_log_reader.h"
#include "sources/open_files.h"
#include "sources/satnogs_reader.h"
#include "test_support.h"
#include "util/input_file.h"

namespace kx {
namespace {

using Args = std::vector<std::string>;

std::string EscapedTaggedFrame(int tag) {
    std::string frame = test::TaggedFrame(tag);
    // Bytes that must be escaped, so that pieces differ from their escaped form.
    test::SetFrameBytes(frame, 23, {0xC0, 0xDB});
    return frame;
}

// A log as the live client writes it: a timestamp frame before each telemetry frame.
std::string LiveLog(int frames) {
    std::string log;
    for (int i = 0; i < frames; ++i) {
        log +=
            TimestampFrame("2023-04-01 08:15:30.125") + test::KissDataFrame(EscapedTaggedFrame(i));
    }
    return log;
}

std::string SatnogsLines(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "2022-11-10 07:40:01|" + HexBytesText(EscapedTaggedFrame(i)) + "\r\n";
    }
    return text;
}

// The first block device of the machine, if it has one.
std::string SomeBlockDevice() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        if (entry.is_block_file(ec)) return entry.path().string();
    }
    return {};
}

TEST(InputReading, RefusesWhatIsNoFileWithTheRealReason) {
    const test::TempDir dir;
    const std::string tooLong = dir.File(std::string(300, 'x') + ".kss");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/dev/zero", "it is a device, not a file"},
        {"/dev/null", "it is a device, not a file"},
        {SomeBlockDevice(), "it is a device, not a file"},
        {dir.Path().string(), "Is a directory"},
        {dir.File("missing.kss"), "No such file or directory"},
        {tooLong, "File name too long"},
    };
    for (const auto& c : cases) {
        if (c.path.empty()) continue;  // no block device here
        const std::string expected = "cannot read " + c.path + ": " + c.reason;
        for (ReaderKind reader : {ReaderKind::KissLog, ReaderKind::SatnogsCsv}) {
            SCOPED_TRACE(c.path + (reader == ReaderKind::KissLog ? " (KISS)" : " (SatNOGS)"));
            Session session;
            test::RecordingPort port;
            FrameRouter router{session, port};
            SetSelection(session, {c.path}, reader);
            EXPECT_EQ(LoadSelection(router, reader).Text(), expected);
            EXPECT_EQ(session.SessionLog, "");
            EXPECT_EQ(port.finishLoads, 0);
        }
        const test::ProgramRun run = test::RunDecodeProgram({c.path});
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_EQ(run.err, "kestralix-decode: " + expected + "\n");
    }
}

// A FIFO is opened once: everything its writer sends is loaded, and the load ends when the
// writer closes it.
TEST(InputReading, ReadsAFifoWhole) {
    const test::TempDir dir;
    const struct {
        const char* name;
        std::string content;
        Args args;
    } cases[] = {
        {"KISS log", LiveLog(300), {"--log", "-"}},
        {"SatNOGS export", SatnogsLines(300), {"--satnogs", "--log", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("file"), fifo = dir.File("fifo");
        test::WriteBytes(file, c.content);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        std::atomic<bool> loaded{false};
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, c.content.data(), c.content.size());
                ::close(fd);
            }
            // A reader that opens the FIFO a second time would wait for a writer for ever:
            // release it, so that the test fails instead of hanging.
            for (int i = 0; i < 100 && !loaded; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!loaded) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        });
        Args fromFifo = c.args, fromFile = c.args;
        fromFifo.push_back(fifo);
        fromFile.push_back(file);
        std::ostringstream out, err, expected, ignored;
        const int status = RunDecodeCommand(fromFifo, out, err);
        loaded = true;
        writer.join();
        EXPECT_EQ(status, 0) << err.str();
        ASSERT_EQ(RunDecodeCommand(fromFile, expected, ignored), 0);
        std::string want = expected.str();
        // The "file: " line of a SatNOGS export names the path.
        if (const auto at = want.find(file); at != std::string::npos)
            want.replace(at, file.size(), fifo);
        EXPECT_EQ(out.str(), want);
        ::unlink(fifo.c_str());
    }
}

// A log split into read blocks anywhere, escapes and FENDs included, gives the same pieces as
// the log split at once.
TEST(InputReading, SplitsAtFendsAcrossBlocksAsInOnePiece) {
    const std::string log = "junk" + LiveLog(20) + "\xC0\xC0tail without FEND";
    std::vector<std::string> whole;
    KissFendSplitter once(kKissLogRules);
    once.Feed(log, [&](std::string_view piece) { whole.emplace_back(piece); });
    for (std::size_t blockSize : {1u, 2u, 3u, 29u, 30u, 31u, 104u, 4096u}) {
        std::vector<std::string> pieces;
        KissFendSplitter splitter(kKissLogRules);
        for (std::size_t at = 0; at < log.size(); at += blockSize) {
            splitter.Feed(std::string_view(log).substr(at, blockSize),
                          [&](std::string_view piece) { pieces.emplace_back(piece); });
        }
        EXPECT_EQ(pieces, whole) << blockSize;
    }
}

// A log of many read blocks, loaded from its file, from a pipe and from memory: the same
// session log and records, byte for byte.
TEST(InputReading, ALongLogLoadsAlikeFromAFileAPipeAndMemory) {
    const test::TempDir dir;
    const std::string log = LiveLog(3000);
    ASSERT_GT(log.size(), 5 * kInputBlockSize);
    test::WriteBytes(dir.File("long.kss"), log);

    Session fromMemory, fromFile, fromPipe;
    FrameEvents port;
    FrameRouter fromPipeRouter{fromPipe, port};
    FrameRouter fromFileRouter{fromFile, port};
    FrameRouter fromMemoryRouter{fromMemory, port};
    LoadKissLogBytes(fromMemoryRouter, log);
    EXPECT_EQ(LoadKissLog(fromFileRouter, dir.File("long.kss")).Text(), "");

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        [[maybe_unused]] const ssize_t n = ::write(ends[1], log.data(), log.size());
        ::close(ends[1]);
    });
    InputFile pipe = InputFile::Adopt(ends[0], "pipe");
    EXPECT_FALSE(pipe.IsSeekable());
    EXPECT_EQ(LoadKissLog(fromPipeRouter, pipe).Text(), "");
    writer.join();

    ASSERT_EQ(fromMemory.Store.RecordCount(), 3000);
    for (const Session* loaded : {&fromFile, &fromPipe}) {
        EXPECT_EQ(loaded->SessionLog, fromMemory.SessionLog);
        ASSERT_EQ(loaded->Store.RecordCount(), 3000);
        EXPECT_EQ(loaded->Store.At(3000).ChannelValues, fromMemory.Store.At(3000).ChannelValues);
    }
}

// Bytes in memory read as an input are read as a file of the same content, by both readers:
// the KISS log in either pass, the SatNOGS export backwards line by line.
TEST(InputReading, BytesInMemoryReadAsTheirFile) {
    const test::TempDir dir;
    const std::string kiss = LiveLog(2000), satnogs = SatnogsLines(3000);
    ASSERT_GT(satnogs.size(), 3 * kInputBlockSize);
    test::WriteBytes(dir.File("long.kss"), kiss);
    test::WriteBytes(dir.File("long.txt"), satnogs);

    FrameEvents port;
    const auto load = [&](const std::string& content, const std::string& path, auto&& reader) {
        Session fromFile, fromBytes;
        FrameRouter fileRouter{fromFile, port}, bytesRouter{fromBytes, port};
        InputFile file = InputFile::Open(path);
        InputFile bytes = InputFile::OverBytes(content, path);
        EXPECT_EQ(reader(fileRouter, file).Text(), "");
        EXPECT_EQ(reader(bytesRouter, bytes).Text(), "");
        EXPECT_GT(fromBytes.Store.RecordCount(), 0);
        EXPECT_EQ(fromBytes.SessionLog, fromFile.SessionLog);
        ASSERT_EQ(fromBytes.Store.RecordCount(), fromFile.Store.RecordCount());
        const int last = fromFile.Store.RecordCount();
        EXPECT_EQ(fromBytes.Store.At(last).ChannelValues, fromFile.Store.At(last).ChannelValues);
    };
    for (KissLogPass pass : {KissLogPass::CountFirst, KissLogPass::Once}) {
        load(kiss, dir.File("long.kss"), [pass](FrameRouter& router, InputFile& input) {
            return LoadKissLog(router, input, pass);
        });
    }
    load(satnogs, dir.File("long.txt"),
         [](FrameRouter& router, InputFile& input) { return LoadSatnogsCsv(router, input); });
}

// A read error part-way through an input is a failure that names the file and the reason;
// nothing is exported and an earlier export stays as it was.
TEST(InputReading, AReadErrorFailsTheCommandAndWritesNothing) {
    const test::TempDir dir;
    const std::string kiss = dir.File("pass.kss"), satnogs = dir.File("pass.txt");
    test::WriteBytes(kiss, LiveLog(1000));
    test::WriteBytes(satnogs, SatnogsLines(1000));
    const std::string earlier = "an earlier export\r\n";
    const struct {
        const char* name;
        Args args;
        std::string input;
        const char* failsFrom;  // offset of the first read that fails
        std::string output;
    } cases[] = {
        {"KISS log, first read", {kiss}, kiss, "0", dir.File("pass.csv")},
        {"KISS log, part-way", {kiss}, kiss, "65536", dir.File("pass.csv")},
        {"KISS log, --csv",
         {"--csv", dir.File("out.csv"), kiss},
         kiss,
         "65536",
         dir.File("out.csv")},
        {"SatNOGS, part-way",
         {"--satnogs", "--csv", dir.File("out.csv"), satnogs},
         satnogs,
         "131072",
         dir.File("out.csv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(c.output, earlier);
        const test::ProgramRun run = test::RunDecodeProgram(
            c.args, {"LD_PRELOAD=" KX_EIO_SHIM, "KX_EIO_FILE=" + c.input,
                     std::string("KX_EIO_AFTER=") + c.failsFrom,
                     "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "kestralix-decode: cannot read " + c.input + ": Input/output error\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(test::ReadBytes(c.output), earlier);
    }
    EXPECT_EQ(dir.Entries(), (Args{"out.csv", "pass.csv", "pass.kss", "pass.txt"}));
}

}  // namespace
}  // namespace kx
