// LoadKissLog over real files: frame counts, timestamp frames, escapes, marked frames and
// what a live frame decoded during a yield may not change.

#include "sources/kiss_log_reader.h"

#include <gtest/gtest.h>

#include "sources/frame_classifier.h"
#include "sources/kiss.h"
#include "sources/live_frame_handler.h"
#include "sources/open_files.h"
#include "test_support.h"

namespace kx {
namespace {

using test::BinaryTimestampFrame;
using test::Bytes;
using test::KissDataFrame;
using test::SetFrameBytes;
using test::TaggedFrame;
using test::ZeroFrame;

// Records show this text with " UTC" appended.
constexpr const char* kTextTime = "2023-04-01 08:15:30.125";

// Each test gets its own directory, session, recording port and router. Load writes one file and
// loads it through that router.
class KissLogTest : public testing::Test {
protected:
    // Writes `content` to a file and loads it.
    void Load(const std::string& content, const std::string& name = "log.kss") {
        const std::string path = dir.File(name);
        test::WriteBytes(path, content);
        // The returned error is ignored here. Failures are checked by the tests that expect them.
        LoadKissLog(router, path);
    }
    // Decodes a frame with a time of its own, as a live frame or an earlier file would, and
    // starts a fresh load.
    void DecodeEarlierFrame(Session& into, FrameRouter& through) {
        // The frame's time is the marker "held before". Tests then check that no record of the
        // following load shows it.
        through.Route({.bytes = TaggedFrame(0), .rxTimestamp = "held before"});
        ResetForLoad(into, port);
    }
    // Records are numbered from 1.
    const TelemetryRecord& Record(int n) const { return session.Store.At(n); }
    // The session log ends each line with CRLF, as the empty-file test shows, and LogLines splits
    // it into lines.
    std::vector<std::string> Log() const { return test::LogLines(session.SessionLog); }

    test::TempDir dir;
    Session session;
    test::RecordingPort port;
    // Declared after session and port, so both exist when the router is built from them.
    FrameRouter router{session, port};
};

// A time held from before the load (an earlier file, the live client) never reaches a record.
TEST_F(KissLogTest, ADataFrameBeforeAnyTimestampHasNoReceptionTime) {
    DecodeEarlierFrame(session, router);
    Load(KissDataFrame(TaggedFrame(7)));
    ASSERT_EQ(session.Store.RecordCount(), 1);
    EXPECT_EQ(Record(1).RxTimestamp, "");
    EXPECT_EQ(Record(1).ChannelValues[0], 7);
    // The first line counts FENDs, not frames: one data frame has two.
    EXPECT_EQ(Log().at(0), "kiss frames: 2");
    EXPECT_EQ(Log().at(1), " | " + std::string(24, '0') + "0007" + std::string(174, '0'));
    // finishLoads counts completed loads, one for each file loaded.
    EXPECT_EQ(port.finishLoads, 1);
}

TEST_F(KissLogTest, ATextTimestampFrameTimesTheFramesAfterIt) {
    Load(TimestampFrame(kTextTime) + KissDataFrame(TaggedFrame(1)) + KissDataFrame(TaggedFrame(2)));
    // Three frames of two FENDs each give 6.
    EXPECT_EQ(Log().at(0), "kiss frames: 6");
    ASSERT_EQ(session.Store.RecordCount(), 2);
    EXPECT_EQ(Record(1).RxTimestamp, "2023-04-01 08:15:30.125 UTC");
    EXPECT_EQ(Record(2).RxTimestamp, "2023-04-01 08:15:30.125 UTC");
}

TEST_F(KissLogTest, NeighbouringFramesMayShareOneFend) {
    // C0 09 time C0 00 frame C0: three FENDs, one record.
    std::string content = TimestampFrame(kTextTime);
    // Dropping the data frame's opening FEND lets the timestamp frame's closing FEND serve both
    // frames.
    content += KissDataFrame(TaggedFrame(3)).substr(1);
    Load(content);
    EXPECT_EQ(Log().at(0), "kiss frames: 3");
    ASSERT_EQ(session.Store.RecordCount(), 1);
    EXPECT_EQ(Record(1).RxTimestamp, "2023-04-01 08:15:30.125 UTC");
}

TEST_F(KissLogTest, ABinaryTimestampGivesWholeSecondsWithoutUtc) {
    const std::string binary =
        Bytes({0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0x3B, 0xE2, 0xC5, 0x4D, 0xC0});
    // This ties the builder's output to the fixed bytes written above.
    EXPECT_EQ(binary, BinaryTimestampFrame(1680336930125));
    Load(binary + KissDataFrame(TaggedFrame(1)));
    ASSERT_EQ(session.Store.RecordCount(), 1);
    // A binary time loses its milliseconds and gets no " UTC", unlike the text form.
    EXPECT_EQ(Record(1).RxTimestamp, "2023-04-01 08:15:30");
}

TEST_F(KissLogTest, AnEightCharacterTextTimestampIsReadAsBinary) {
    // A time is already held, so an empty time shows both that the binary value gave nothing and
    // that the held time was not used.
    DecodeEarlierFrame(session, router);
    // "00:00:00" as eight big-endian bytes is far beyond any writable date: the time is empty.
    Load(std::string("\xC0\x09") + "00:00:00" + "\xC0" + KissDataFrame(TaggedFrame(1)));
    ASSERT_EQ(session.Store.RecordCount(), 1);
    EXPECT_EQ(Record(1).RxTimestamp, "");
}

// Positions count from 1 at the 0x09 command byte. The reader takes the 27 characters ending with
// the first "UTC". When "UTC" starts at 24, it ends at 26, so only 26 characters are available and
// the time is empty. When it starts at 25, all 27 characters are taken, the command byte included.
TEST_F(KissLogTest, TakesTheTwentySevenCharactersEndingInTheFirstUtc) {
    const struct {
        const char* name;
        std::string text;  // after the 0x09 command byte
        std::string expected;
    } cases[] = {
        {"text before the time", std::string("ab") + kTextTime + " UTC",
         "2023-04-01 08:15:30.125 UTC"},
        {"no UTC", std::string(kTextTime) + " GMT", ""},
        {"UTC too early", "20:15:30 UTC and more text", ""},
        {"UTC at position 24", std::string(kTextTime).substr(2) + " UTC", ""},
        // At position 25 the 27 characters start with the command byte.
        {"UTC at position 25", std::string(kTextTime).substr(1) + " UTC",
         "\x09" + std::string(kTextTime).substr(1) + " UTC"},
    };
    for (const auto& c : cases) {
        Session fresh;
        FrameRouter freshRouter{fresh, port};
        // Every case starts with a held time, so an empty expected time also shows that nothing
        // carried over.
        DecodeEarlierFrame(fresh, freshRouter);
        // The timestamp frame is written unescaped between FENDs, followed by one data frame.
        test::WriteBytes(dir.File("t.kss"),
                         "\xC0\x09" + c.text + "\xC0" + KissDataFrame(TaggedFrame(1)));
        LoadKissLog(freshRouter, dir.File("t.kss"));
        ASSERT_EQ(fresh.Store.RecordCount(), 1) << c.name;
        EXPECT_EQ(fresh.Store.At(1).RxTimestamp, c.expected) << c.name;
    }
}

// The record appears only if the length is measured after both escapes are undone.
TEST_F(KissLogTest, UnescapesBeforeCountingTheLength) {
    std::string frame = TaggedFrame(1);
    SetFrameBytes(frame, 23, {0xC0});  // EPS boot cause
    SetFrameBytes(frame, 36, {0xDB});  // status EPS out
    const std::string kiss = KissDataFrame(frame);
    ASSERT_EQ(kiss.size(), 2u + 104u);  // 102 bytes with two escapes
    Load(kiss);
    ASSERT_EQ(session.Store.RecordCount(), 1);
    // 192 and 219 are the bytes 0xC0 and 0xDB set above, read back unescaped.
    EXPECT_EQ(Record(1).ChannelValues[5], 192);
    EXPECT_EQ(Record(1).ChannelValues[15], 219);
    // The frame's log line shows the byte C0 in hex.
    EXPECT_NE(session.SessionLog.find("C0"), std::string::npos);
}

TEST_F(KissLogTest, DecodesBothTelemetryLengthsOnly) {
    // Only the frames of lengths 105 and 101 become records. The others give none.
    Load(KissDataFrame(TaggedFrame(1, 100)) + KissDataFrame(TaggedFrame(2, 105)) +
         KissDataFrame(TaggedFrame(3, 102)) + KissDataFrame(TaggedFrame(4, 101)));
    ASSERT_EQ(session.Store.RecordCount(), 2);
    EXPECT_EQ(Record(1).ChannelValues[0], 2);
    EXPECT_EQ(Record(2).ChannelValues[0], 4);
}

TEST_F(KissLogTest, ListsAMarkedFrame) {
    Load(TimestampFrame(kTextTime) + Bytes({0xC0, 0x00, 1, 2, 3, 0x00, 0x1D, 0x03}) + "AB>CD" +
         "\xC0");
    // The message is the text time with " UTC", two spaces, then the frame's text. The frame is
    // listed, not stored as telemetry.
    EXPECT_EQ(session.Digipeater.Messages,
              std::vector<std::string>{std::string(kTextTime) + " UTC  AB>CD"});
    EXPECT_EQ(session.Digipeater.UniqueCalls, std::vector<std::string>{"AB"});
    EXPECT_EQ(session.Store.RecordCount(), 0);
}

TEST_F(KissLogTest, ListsAllTheTextOfALongMarkedFrame) {
    // The marker sits at bytes 3 to 5, and the text runs from byte 6 to the end of a 300-byte
    // frame.
    std::string frame = ZeroFrame(300);
    frame.replace(3, 3, kDigipeaterMarker);
    for (std::size_t k = 6; k < frame.size(); ++k) frame[k] = static_cast<char>('a' + k % 26);
    // Command byte 0x05 is used here, and the frame is still listed.
    Load(KissDataFrame(frame, '\x05'));
    ASSERT_EQ(session.Digipeater.Messages.size(), 1u);
    // With no timestamp frame before it, the message starts with two spaces and no time.
    EXPECT_EQ(session.Digipeater.Messages[0], "  " + frame.substr(6));
}

// An empty file logs -1 and a file without FEND logs 0. Bytes before the first FEND, or after the
// last one, never form a frame.
TEST_F(KissLogTest, CountsFendsAndReadsOnlyBetweenThem) {
    const struct {
        const char* name;
        std::string content;
        const char* countLine;
        int records;
    } cases[] = {
        {"empty file", "", "kiss frames: -1", 0},
        {"no FEND", TaggedFrame(1), "kiss frames: 0", 0},
        {"only FENDs", std::string(5, '\xC0'), "kiss frames: 5", 0},
        {"before the first FEND", TaggedFrame(1).insert(0, 1, '\0') + "\xC0", "kiss frames: 1", 0},
        {"truncated last frame", KissDataFrame(TaggedFrame(1)).substr(0, 102), "kiss frames: 1", 0},
        {"FEND storm between frames",
         KissDataFrame(TaggedFrame(1)) + std::string(10, '\xC0') + KissDataFrame(TaggedFrame(2)),
         "kiss frames: 14", 2},
    };
    for (const auto& c : cases) {
        Session fresh;
        FrameRouter freshRouter{fresh, port};
        test::WriteBytes(dir.File("c.kss"), c.content);
        LoadKissLog(freshRouter, dir.File("c.kss"));
        EXPECT_EQ(test::LogLines(fresh.SessionLog).at(0), c.countLine) << c.name;
        EXPECT_EQ(fresh.Store.RecordCount(), c.records) << c.name;
    }
}

TEST_F(KissLogTest, AFileThatCannotBeOpenedIsReportedAndChangesNothing) {
    // The message names the path and the system's reason. No log line is written and no load is
    // finished.
    EXPECT_EQ(LoadKissLog(router, dir.File("missing.kss")).Text(),
              "cannot read " + dir.File("missing.kss") + ": No such file or directory");
    EXPECT_EQ(session.SessionLog, "");
    EXPECT_EQ(port.finishLoads, 0);

    test::RecordingPort afterwards;
    FrameRouter once{session, afterwards};
    // Reading once fails the same way and leaves the session untouched.
    EXPECT_NE(LoadKissLog(once, dir.File("missing.kss"), KissLogPass::Once).Text(), "");
    EXPECT_EQ(session.SessionLog, "");
    EXPECT_EQ(afterwards.finishLoads, 0);
}

TEST_F(KissLogTest, AnEmptyFileLogsMinusOne) {
    // An empty file still completes a load and logs its count line.
    Load("");
    EXPECT_EQ(session.SessionLog, "kiss frames: -1\r\n");
    EXPECT_EQ(port.finishLoads, 1);
}

// Any prefix shorter than the full log lacks the data frame's closing FEND, so it gives no record.
TEST_F(KissLogTest, NoTruncationOfAGoodLogIsMisread) {
    const std::string full = TimestampFrame(kTextTime) + KissDataFrame(TaggedFrame(9));
    for (std::size_t length = 0; length < full.size(); ++length) {
        Session fresh;
        FrameRouter freshRouter{fresh, port};
        // Each prefix is loaded from memory, so no file is written per length.
        LoadKissLogBytes(freshRouter, std::string_view(full).substr(0, length));
        EXPECT_EQ(fresh.Store.RecordCount(), 0) << length;
    }
    LoadKissLogBytes(router, full);
    EXPECT_EQ(session.Store.RecordCount(), 1);
}

TEST_F(KissLogTest, TwoFilesRunOnInOneStore) {
    // Both files load into one session. Records are numbered on across files, but times are not
    // carried over.
    Load(TimestampFrame("2023-04-01 08:00:00.000") + KissDataFrame(TaggedFrame(1)) +
             KissDataFrame(TaggedFrame(2)),
         "a.kss");
    Load(KissDataFrame(TaggedFrame(3)), "b.kss");
    ASSERT_EQ(session.Store.RecordCount(), 3);
    EXPECT_EQ(Record(3).ChannelValues[0], 3);
    // The second file has no timestamp frame: the first one's time does not carry over.
    EXPECT_EQ(Record(2).RxTimestamp, "2023-04-01 08:00:00.000 UTC");
    EXPECT_EQ(Record(3).RxTimestamp, "");
    EXPECT_EQ(port.finishLoads, 2);
}

// A load read in one pass gives the same log: each file's FEND count in its place before the
// file's lines.
TEST_F(KissLogTest, ALoadNotFollowedAsItGoesLogsTheSameBytes) {
    // The first file holds 1 + 1500 frames, that is 3002 FENDs. The second has 2 frames (4 FENDs)
    // and a torn tail without a FEND.
    std::string first = TimestampFrame(kTextTime);
    // Long enough to span several read blocks; escapes in the frames' bytes.
    for (int tag = 0; tag < 1500; ++tag) first += KissDataFrame(TaggedFrame(tag * 37 + 0xC0));
    const std::string marked = ZeroFrame(40).replace(3, 3, kDigipeaterMarker);
    const std::string second = KissDataFrame(marked) + KissDataFrame(TaggedFrame(7)) + "torn";
    test::WriteBytes(dir.File("a.kss"), first);
    test::WriteBytes(dir.File("b.kss"), second);

    const auto logOf = [&](FrameEvents& events, KissLogPass pass) {
        Session fresh;
        FrameRouter freshRouter{fresh, events};
        for (const char* name : {"a.kss", "b.kss"}) {
            EXPECT_EQ(LoadKissLog(freshRouter, dir.File(name), pass).Text(), "");
        }
        // 1500 tagged frames plus frame 7 of the second file. The marked frame is listed, not
        // stored.
        EXPECT_EQ(fresh.Store.RecordCount(), 1501);
        return fresh.SessionLog;
    };
    test::RecordingPort afterwards;
    // Reading once goes to one port and counting first to another, and the two logs are compared
    // byte for byte.
    const std::string log = logOf(afterwards, KissLogPass::Once);
    EXPECT_EQ(log, logOf(port, KissLogPass::CountFirst));
    EXPECT_TRUE(log.starts_with("kiss frames: 3002\r\n")) << log.substr(0, 40);
    // The second file's count line comes after the first file's lines, not at the top.
    EXPECT_NE(log.find("\r\nkiss frames: 4\r\n"), std::string::npos);
    // Even when reading once, the progress maximum ends at the second file's FEND count.
    EXPECT_EQ(afterwards.progressMaximum, 4);
    EXPECT_EQ(afterwards.finishLoads, 2);
}

TEST_F(KissLogTest, ALiveFrameDecodedBetweenTwoFramesKeepsItsOwnTime) {
    // Pieces: [timestamp] [] [frame 1] [] [frame 2]; the live frame arrives just before
    // frame 2.
    const std::string content =
        TimestampFrame(kTextTime) + KissDataFrame(TaggedFrame(1)) + KissDataFrame(TaggedFrame(2));
    // The live log's clock is fixed, so the live frame's time is known in advance.
    LiveLogSettings live{dir.File("live"), [] { return UtcMillis{1704067200000}; }};
    std::filesystem::create_directory(live.folder);
    port.betweenFrames = [&] {
        // HandleLiveFrame gets the frame with its command byte '\0' in front.
        if (port.loadChecks == 5) HandleLiveFrame(router, live, '\0' + TaggedFrame(99));
    };
    Load(content);
    ASSERT_EQ(session.Store.RecordCount(), 3);
    EXPECT_EQ(Record(1).ChannelValues[0], 1);
    // The live frame is stored between the file's two frames with its own clock time.
    EXPECT_EQ(Record(2).ChannelValues[0], 99);
    EXPECT_EQ(Record(2).RxTimestamp, "2024-01-01 00:00:00.000 UTC");
    EXPECT_EQ(Record(3).ChannelValues[0], 2);
    // Frame 2 still gets the file's timestamp, so the live frame did not replace the load's
    // current time.
    EXPECT_EQ(Record(3).RxTimestamp, "2023-04-01 08:15:30.125 UTC");
}

// A run that does not keep the session log gets the same lines through its events, in both
// ways of reading a file, and the session holds none of them afterwards.
TEST_F(KissLogTest, ALogNotKeptPassesTheSameLinesThroughTheEvents) {
    const std::string content =
        TimestampFrame(kTextTime) + KissDataFrame(TaggedFrame(1)) + KissDataFrame(TaggedFrame(2));
    Load(content);
    // The log of a normal load, which keeps its lines in the session, is the reference.
    const std::string kept = session.SessionLog;

    struct LogCollector : FrameEvents {
        void OnSessionLogAppended(std::string_view text) override { lines.append(text); }
        std::string lines;
    };
    for (KissLogPass pass : {KissLogPass::CountFirst, KissLogPass::Once}) {
        SCOPED_TRACE(pass == KissLogPass::Once ? "once" : "count first");
        Session streamed;
        // PassedOn sends the log text to the events instead of keeping it in the session.
        streamed.LogUse = SessionLogUse::PassedOn;
        LogCollector collector;
        FrameRouter through(streamed, collector);
        LoadKissLog(through, dir.File("log.kss"), pass);
        EXPECT_EQ(streamed.SessionLog, "");
        EXPECT_EQ(streamed.Store.RecordCount(), 2);
        // Read once, the FEND count is known only at the end, where nothing can take it.
        EXPECT_EQ(collector.lines,
                  pass == KissLogPass::Once ? kept.substr(kept.find("\r\n") + 2) : kept);
    }
}

}  // namespace
}  // namespace kx
