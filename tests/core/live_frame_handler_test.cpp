// Cutting the received stream into frames, and what the live client does with each frame:
// decode, show, the day's log, the digipeater list.

#include "sources/live_frame_handler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "decode/clock.h"
#include "scoped_mount.h"
#include "sources/connection_state.h"
#include "sources/frame_classifier.h"
#include "sources/kiss_fend_splitter.h"
#include "sources/kiss_log_reader.h"
#include "test_support.h"

namespace kx {
namespace {

using test::Bytes;
using test::KissDataFrame;

// 2023-04-01 08:15:30.125 UTC
constexpr std::int64_t kAprilMorning = 1680336930125;
// 2022-11-09 23:59:59.999 UTC
constexpr std::int64_t kBeforeMidnight = 1668038399999;

// Each case feeds its reads in turn to a fresh stream splitter and checks the frames that come out
// and how many bytes are still held. With the stream rules, bytes before the first FEND (0xC0) are
// dropped and empty frames are skipped. A frame of exactly kMaxStreamFrame bytes is kept, and one
// byte more drops the whole frame.
TEST(KissFendSplitter, CutsAReceivedStreamIntoFrames) {
    using namespace std::string_literals;
    // Exactly the stream bound, so "a frame of the largest size is kept" sits on the limit, and
    // the single "a" added in the next two cases goes one byte over it.
    const std::string big(kMaxStreamFrame, 'a');
    const struct {
        const char* name;
        std::vector<std::string> reads;
        std::vector<std::string> frames;
        // Bytes held after the last FEND once the splitter has seen one; in "the unfinished frame
        // waits" that is "BC", so 2.
        std::size_t pending;
    } cases[] = {
        {"one frame",
         {"\xC0\x00"
          "AB\xC0"s},
         {"\x00"
          "AB"s},
         0},
        {"two frames in one read",
         {"\xC0\x00"
          "A\xC0\xC0\x00"
          "B\xC0"s},
         {"\x00"
          "A"s,
          "\x00"
          "B"s},
         0},
        {"neighbours share a FEND",
         {"\xC0"
          "A\xC0"
          "B\xC0"},
         {"A", "B"},
         0},
        {"split over two reads",
         {"\xC0\x00"
          "A"s,
          "B\xC0"},
         {"\x00"
          "AB"s},
         0},
        {"split over three reads",
         {"\xC0",
          "\x00"
          "AB"s,
          "\xC0"},
         {"\x00"
          "AB"s},
         0},
        {"bytes before the first FEND dropped",
         {"junk",
          "more\xC0"
          "A\xC0"},
         {"A"},
         0},
        {"empty frames skipped",
         {"\xC0\xC0\xC0"
          "A\xC0\xC0"},
         {"A"},
         0},
        {"the unfinished frame waits",
         {"\xC0"
          "A\xC0"
          "BC"},
         {"A"},
         2},
        {"escapes pass unchanged", {"\xC0\x00\xDB\xDC\xDB\xDD\xC0"s}, {"\x00\xDB\xDC\xDB\xDD"s}, 0},
        {"a frame of the largest size is kept", {"\xC0" + big + "\xC0"}, {big}, 0},
        {"a longer one is dropped, the next kept",
         {"\xC0" + big, "a",
          "\xC0"
          "B\xC0"},
         {"B"},
         0},
        {"dropped in one read",
         {"\xC0" + big +
          "a\xC0"
          "B\xC0"},
         {"B"},
         0},
    };
    for (const auto& c : cases) {
        // A new splitter per case, so no unfinished bytes carry from one case into the next.
        KissFendSplitter splitter(kKissStreamRules);
        std::vector<std::string> frames;
        for (const std::string& read : c.reads) {
            // Frames from every read go into one list, so a frame cut across reads appears once,
            // whole.
            for (std::string& frame : splitter.Split(read)) frames.push_back(std::move(frame));
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(splitter.Unfinished(), c.pending) << c.name;
    }
}

// With the log rules the splitter hands out the empty piece between two adjacent FENDs and a piece
// one byte over the stream bound, which the stream rules would drop. The junk before the first
// FEND is still dropped, and the four bytes of "tail" after the last FEND stay unfinished.
TEST(KissFendSplitter, HandsALogEveryPieceEmptyOrLong) {
    const std::string big(kMaxStreamFrame + 1, 'a');
    KissFendSplitter splitter(kKissLogRules);
    std::vector<std::string> pieces;
    // The big piece is cut across the first two blocks, so its length is counted over reads.
    for (const std::string& block :
         {"junk\xC0\xC0" + big.substr(0, 10), big.substr(10) + "\xC0", std::string("A\xC0tail")}) {
        for (std::string& piece : splitter.Split(block)) pieces.push_back(std::move(piece));
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"", big, "A"}));
    EXPECT_EQ(splitter.Unfinished(), 4u);
}

// Two hundred kilobytes with no FEND after the opening one: the splitter must stop keeping bytes
// at kMaxStreamFrame instead of growing, and must still drop the whole frame when it ends.
TEST(KissFendSplitter, NeverHoldsMoreThanTheStreamBound) {
    KissFendSplitter splitter(kKissStreamRules);
    // The opening FEND ends the dropping of leading bytes, so what follows counts as a frame.
    splitter.Split("\xC0");
    const std::string kilobyte(1024, 'x');
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(splitter.Split(kilobyte).empty());
        // ASSERT stops the loop at the first breach instead of reporting it two hundred times.
        ASSERT_LE(splitter.Unfinished(), kMaxStreamFrame);
    }
    // Nothing of the dropped bytes comes out with the next FEND.
    EXPECT_TRUE(splitter.Split("\xC0").empty());
    EXPECT_EQ(splitter.Split("A\xC0"), std::vector<std::string>{"A"});
}

TEST(KissFendSplitter, ResetForgetsTheUnfinishedFrame) {
    KissFendSplitter splitter(kKissStreamRules);
    splitter.Split(
        "\xC0"
        "AB");
    // Reset also returns the splitter to the state where no FEND has been seen yet.
    splitter.Reset();
    EXPECT_EQ(splitter.Unfinished(), 0u);
    EXPECT_TRUE(splitter.Split("C\xC0").empty());  // before the first FEND again
}

// Codes 0 to 9 each have a text and a lamp colour; codes outside that range, checked here at -1
// and 10, give empty text and no colour. Connected is the only green (0,255,0) and Error the only
// red, Closed is grey, and the in-between states are yellow.
TEST(ConnectionState, TextAndLampOfEveryCode) {
    const struct {
        int code;
        const char* text;
        std::optional<LampColour> lamp;
    } cases[] = {
        {0, "Closed", LampColour{192, 192, 192}},
        {1, "Open", LampColour{255, 255, 0}},
        {2, "Listening", LampColour{255, 255, 0}},
        {3, "Connection pending", LampColour{255, 255, 0}},
        {4, "Resolving host", LampColour{255, 255, 0}},
        {5, "Host resolved", LampColour{255, 255, 0}},
        {6, "Connecting", LampColour{255, 255, 0}},
        {7, "Connected", LampColour{0, 255, 0}},
        {8, "Peer is closing the connection", LampColour{255, 255, 0}},
        {9, "Error", LampColour{255, 0, 0}},
        {-1, "", std::nullopt},
        {10, "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StateText(c.code), c.text) << c.code;
        EXPECT_EQ(StateLampColour(c.code), c.lamp) << c.code;
    }
}

// Records the order of what the window is told.
class LivePort : public test::RecordingPort {
public:
    // Each callback appends a tag here, so tests can check the order in which the window is shown
    // a frame, told the status and told of a listed message.
    std::vector<std::string> events;
    void OnLiveFrameDecoded() override { events.push_back("shown"); }
    void OnMessageListed() override { events.push_back("listed"); }
    void OnStatus(const std::string& text) override {
        // Calls the base so port.status still holds the last text for the tests that check it.
        RecordingPort::OnStatus(text);
        events.push_back("status");
    }
};

class LiveFrameHandlerTest : public testing::Test {
protected:
    // The clock is a millisecond counter starting at now, so every reading can be predicted: the
    // first gives kAprilMorning, the second one millisecond more.
    LiveFrameHandlerTest() {
        log.folder = dir.Path().string();
        // Each reading of the clock is one millisecond after the last.
        log.clock = [this] { return UtcMillis{now++}; };
    }

    // Strips the opening and closing FEND. The command byte stays, so a frame made by
    // KissDataFrame reaches the handler as the command byte plus the frame bytes. The argument
    // must hold at least the two FENDs.
    LiveFrameOutcome Receive(std::string_view framedOnWire) {
        // The handler gets what lies between the FENDs.
        return HandleLiveFrame(router, log, framedOnWire.substr(1, framedOnWire.size() - 2));
    }

    // A 101-byte frame, the length the handler decodes as telemetry, with solar_x_volt set to raw
    // 7233 so the decoded value can be checked.
    static std::string Telemetry() {
        std::string frame = test::ZeroFrame(101);
        test::SetChannelRaw(frame, ChannelIndexOf("solar_x_volt"), 7233);
        return frame;
    }
    // A zero frame with the digipeater marker written over bytes 3 to 5 and the text from byte 6.
    // The length must leave room for the text: 11 for "AB>CD" (6 + 5).
    static std::string Marked(std::size_t length, const std::string& text) {
        std::string frame = test::ZeroFrame(length);
        frame.replace(3, 3, kDigipeaterMarker);
        frame.replace(6, text.size(), text);
        return frame;
    }

    test::TempDir dir;
    LiveLogSettings log;
    // Read and advanced by the clock lambda; tests set it to choose the time of the next frame.
    std::int64_t now = kAprilMorning;
    Session session;
    LivePort port;
    // Declared after session and port, so both are constructed before the router that is given
    // them.
    FrameRouter router{session, port};
};

TEST_F(LiveFrameHandlerTest, DecodesShowsAndLogsATelemetryFrame) {
    const std::string wire = KissDataFrame(Telemetry());
    // 101 frame bytes plus the command byte and two FENDs.
    ASSERT_EQ(wire.size(), 104u);
    const LiveFrameOutcome outcome = Receive(wire);

    EXPECT_TRUE(outcome.telemetry);
    EXPECT_TRUE(outcome.recordAdded);
    // Store indices start at 1.
    ASSERT_EQ(session.Store.RecordCount(), 1);
    const TelemetryRecord& record = session.Store.At(1);
    // The time text of the log's timestamp frame: the record is the one the log reads back.
    EXPECT_EQ(record.RxTimestamp, "2023-04-01 08:15:30.125 UTC");
    // Telemetry set solar_x_volt to 7233, and it comes out as ChannelValues[1].
    EXPECT_EQ(record.ChannelValues[1], 7233);
    EXPECT_EQ(
        test::LogLines(session.SessionLog),
        std::vector<std::string>{"2023-04-01 08:15:30.125 UTC | " + HexBytesText(Telemetry())});

    // The day's log is named by the UTC day of the clock reading, followed by "_.kss".
    const std::string path = dir.File("2023-04-01_.kss");
    EXPECT_EQ(outcome.logPath, path);
    // The log gets a timestamp frame (FEND, command 0x09, the time text, FEND) followed by the
    // frame exactly as it came on the wire.
    EXPECT_EQ(test::ReadBytes(path),
              "\xC0\x09"
              "2023-04-01 08:15:30.125 UTC\xC0" +
                  wire);
    EXPECT_EQ(port.status, "104 bytes has been added to " + path);
    // No "listed", since Telemetry carries no digipeater marker.
    EXPECT_EQ(port.events, (std::vector<std::string>{"shown", "status"}));
    EXPECT_EQ(now, kAprilMorning + 1) << "one clock reading per frame";
}

TEST_F(LiveFrameHandlerTest, UnescapesBeforeCountingAndLogsTheBytesAsReceived) {
    std::string frame = Telemetry();
    // These two bytes are FEND and FESC, so each goes over the wire as a two-byte escape.
    test::SetFrameBytes(frame, 15, {0xC0, 0xDB});
    const std::string wire = KissDataFrame(frame);
    // 104 plus one extra byte for each of the two escaped bytes.
    ASSERT_EQ(wire.size(), 106u);
    Receive(wire);

    ASSERT_EQ(session.Store.RecordCount(), 1);
    // The channel is read from the unescaped bytes 15 and 16, high byte first, so 0xC0 then 0xDB
    // gives 0xC0DB.
    EXPECT_EQ(session.Store.At(1).ChannelValues[1], 0xC0DB);
    EXPECT_EQ(test::LogLines(session.SessionLog),
              std::vector<std::string>{"2023-04-01 08:15:30.125 UTC | " + HexBytesText(frame)});
    // The log holds the escaped wire bytes, while the session log line shows the unescaped frame.
    EXPECT_EQ(test::ReadBytes(dir.File("2023-04-01_.kss")),
              TimestampFrame("2023-04-01 08:15:30.125") + wire);
    // The status counts the bytes appended as received, 106, not the 101 unescaped.
    EXPECT_EQ(port.status, "106 bytes has been added to " + dir.File("2023-04-01_.kss"));
}

// 101 is the only length decoded here, and 100 and 102 are its neighbours. Zero frames carry no
// marker, so none is listed either, and nothing reaches the store, session log, log folder or
// window.
TEST_F(LiveFrameHandlerTest, OtherLengthsAreNeitherDecodedNorLogged) {
    for (std::size_t length : {0u, 6u, 100u, 102u, 105u, 300u}) {
        const LiveFrameOutcome outcome = Receive(KissDataFrame(test::ZeroFrame(length)));
        EXPECT_FALSE(outcome.telemetry) << length;
        EXPECT_FALSE(outcome.relayed) << length;
    }
    EXPECT_EQ(session.Store.RecordCount(), 0);
    EXPECT_TRUE(session.SessionLog.empty());
    EXPECT_TRUE(dir.Entries().empty());
    EXPECT_TRUE(port.events.empty());
}

// A marked frame shorter than telemetry is listed but neither decoded nor logged, even when its
// text is empty.
TEST_F(LiveFrameHandlerTest, ListsMarkedMessagesWithoutLoggingThem) {
    Receive(KissDataFrame(Marked(11, "AB>CD")));
    Receive(KissDataFrame(Marked(6, "")));
    EXPECT_EQ(
        session.Digipeater.Messages,
        (std::vector<std::string>{"2023-04-01 08:15:30.125  AB>CD", "2023-04-01 08:15:30.126  "}));
    // The empty message adds no call, so only AB from AB>CD is listed.
    EXPECT_EQ(session.Digipeater.UniqueCalls, std::vector<std::string>{"AB"});
    EXPECT_EQ(session.Store.RecordCount(), 0);
    EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(LiveFrameHandlerTest, AMarkedTelemetryFrameIsDecodedLoggedAndListed) {
    // Length 101 with a marker, so the frame is both telemetry and a message.
    std::string frame = Marked(101, "QX1AB>CQ");
    const LiveFrameOutcome outcome = Receive(KissDataFrame(frame));
    EXPECT_TRUE(outcome.recordAdded);
    EXPECT_TRUE(outcome.relayed);
    EXPECT_EQ(session.Store.At(1).RxTimestamp, "2023-04-01 08:15:30.125 UTC");
    // The message takes a reading of its own, after the log entry.
    ASSERT_EQ(session.Digipeater.Messages.size(), 1u);
    EXPECT_EQ(session.Digipeater.Messages[0],
              "2023-04-01 08:15:30.126  QX1AB>CQ" + std::string(101 - 6 - 8, '\0'));
    // The listing comes after the status, matching its later clock reading.
    EXPECT_EQ(port.events, (std::vector<std::string>{"shown", "status", "listed"}));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"2023-04-01_.kss"});
}

// A frame held while the window loads files is logged when it arrives and decoded and listed
// when it is applied, with the times it arrived at: the same record, message and log as a
// frame handled at once.
TEST_F(LiveFrameHandlerTest, AHeldFrameIsLoggedAtOnceAndDecodedLikeAFrameHandledAtOnce) {
    const struct {
        const char* what;
        std::string frame;
    } cases[] = {
        {"telemetry", Telemetry()},
        {"marked telemetry", Marked(101, "QX1AB>CQ")},
        {"a message", Marked(11, "AB>CD")},
        {"another length", test::ZeroFrame(50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // What lies between the FENDs: the same bytes Receive would pass.
        const std::string wire = KissDataFrame(c.frame);
        const std::string received = wire.substr(1, wire.size() - 2);
        test::TempDir atOnceDir;
        Session atOnce;
        LivePort atOncePort;
        FrameRouter atOnceRouter(atOnce, atOncePort);
        std::int64_t atOnceNow = kAprilMorning;
        // A second log folder and a second clock from the same start time, so the frame handled at
        // once gets the same times as the held one.
        const LiveLogSettings atOnceLog{atOnceDir.Path().string(),
                                        [&] { return UtcMillis{atOnceNow++}; }};
        const LiveFrameOutcome handled = HandleLiveFrame(atOnceRouter, atOnceLog, received);

        Session held;
        LivePort heldPort;
        FrameRouter heldRouter(held, heldPort);
        // Rewinds the fixture clock so the held frame arrives at the same time as the one handled
        // at once.
        now = kAprilMorning;
        // Holding logs into dir through the fixture's log settings but decodes nothing yet; the
        // router is only passed when the frame is applied.
        const HeldLiveFrame hold = HoldLiveFrame(heldPort, log, received);
        const auto dayLog = [](const test::TempDir& folder) {
            const std::string path = folder.File("2023-04-01_.kss");
            // "none" stands for no day's log, so the cases that are not logged also compare equal.
            return std::filesystem::exists(path) ? test::ReadBytes(path) : "none";
        };
        EXPECT_EQ(dayLog(dir), dayLog(atOnceDir));
        EXPECT_EQ(held.Store.RecordCount(), 0);
        EXPECT_TRUE(held.Digipeater.Messages.empty());
        now += 1000;  // applied a second later: the times stay those of its arrival
        const LiveFrameOutcome applied = ApplyHeldLiveFrame(heldRouter, hold);

        EXPECT_EQ(applied.telemetry, handled.telemetry);
        EXPECT_EQ(applied.recordAdded, handled.recordAdded);
        EXPECT_EQ(applied.relayed, handled.relayed);
        // The held frame was logged into dir, not atOnceDir, so its path is compared with the file
        // in dir. An empty path at once means nothing was logged.
        EXPECT_EQ(applied.logPath, handled.logPath.empty() ? "" : dir.File("2023-04-01_.kss"));
        ASSERT_EQ(held.Store.RecordCount(), atOnce.Store.RecordCount());
        if (atOnce.Store.RecordCount() == 1) {
            EXPECT_EQ(held.Store.At(1).RxTimestamp, atOnce.Store.At(1).RxTimestamp);
            EXPECT_EQ(held.Store.At(1).ChannelValues, atOnce.Store.At(1).ChannelValues);
        }
        EXPECT_EQ(held.SessionLog, atOnce.SessionLog);
        EXPECT_EQ(held.Digipeater.Messages, atOnce.Digipeater.Messages);
        // Removes the held day's log so the next case starts with an empty folder.
        std::filesystem::remove_all(dir.Path() / "2023-04-01_.kss");
    }
}

// The day's file is chosen from each clock reading: one millisecond after kBeforeMidnight falls on
// the next UTC day.
TEST_F(LiveFrameHandlerTest, AppendsToTheDaysFileAndStartsANewOneAfterMidnight) {
    const std::string earlier = "frames of the day so far";
    // A file already there for the day is appended to, not replaced.
    test::WriteBytes(dir.File("2022-11-09_.kss"), earlier);
    const std::string wire = KissDataFrame(Telemetry());

    now = kBeforeMidnight;
    Receive(wire);  // 23:59:59.999
    Receive(wire);  // 00:00:00.000 the next day

    EXPECT_EQ(test::ReadBytes(dir.File("2022-11-09_.kss")),
              earlier + TimestampFrame("2022-11-09 23:59:59.999") + wire);
    EXPECT_EQ(test::ReadBytes(dir.File("2022-11-10_.kss")),
              TimestampFrame("2022-11-10 00:00:00.000") + wire);
    EXPECT_EQ(session.Store.At(1).RxTimestamp, "2022-11-09 23:59:59.999 UTC");
    EXPECT_EQ(session.Store.At(2).RxTimestamp, "2022-11-10 00:00:00.000 UTC");

    // A later frame of the new day goes into the same new file, after its first entry.
    Receive(wire);
    EXPECT_EQ(test::ReadBytes(dir.File("2022-11-10_.kss")),
              TimestampFrame("2022-11-10 00:00:00.000") + wire +
                  TimestampFrame("2022-11-10 00:00:00.001") + wire);
}

TEST_F(LiveFrameHandlerTest, AFailedAppendStillDecodesAndShowsAndSaysWhy) {
    // A folder that does not exist makes the append fail; by default the frame is still decoded
    // and shown.
    log.folder = dir.File("missing");
    const LiveFrameOutcome outcome = Receive(KissDataFrame(Telemetry()));
    EXPECT_TRUE(outcome.recordAdded);
    EXPECT_EQ(outcome.logError.path, dir.File("missing/2023-04-01_.kss"));
    // The status gives the system's error text instead of the usual byte count.
    EXPECT_EQ(port.status, "cannot add 104 bytes to " + dir.File("missing/2023-04-01_.kss") +
                               ": No such file or directory");
    EXPECT_EQ(port.events, (std::vector<std::string>{"shown", "status"}));
}

// kestralix-decode --live prints only what its log holds: a frame that did not reach the log
// is not decoded.
TEST_F(LiveFrameHandlerTest, AFrameThatMustBeLoggedIsNotDecodedWhenTheAppendFails) {
    log.folder = dir.File("missing");
    const LiveFrameOutcome outcome = HandleLiveFrame(
        router, log, test::KissDataFrame(Telemetry()).substr(1, 102), UnloggedFrames::NotDecoded);
    // The frame is still recognised as telemetry; only the record and the window events are
    // withheld.
    EXPECT_TRUE(outcome.telemetry);
    EXPECT_FALSE(outcome.recordAdded);
    EXPECT_EQ(outcome.logError.reason, "No such file or directory");
    EXPECT_EQ(session.Store.RecordCount(), 0);
    EXPECT_TRUE(port.events.empty());
}

// What a live run decodes is what its day's log reads back, whatever command byte a KISS
// server sends: data frames (low four bits 0, from any port of the TNC) are logged and
// decoded, every other command (0x09 would read back as a timestamp) is neither.
TEST_F(LiveFrameHandlerTest, OnlyDataFramesAreLoggedAndDecodedForEveryCommandByte) {
    // The 101-byte marked frame is both telemetry and a message, so each data frame adds one
    // record and one listed message.
    std::string frame = Marked(101, "QX1AB>CQ");
    test::SetChannelRaw(frame, ChannelIndexOf("solar_x_volt"), 7233);
    int dataFrames = 0;
    for (int command = 0; command < 256; ++command) {
        SCOPED_TRACE(command);
        // 0xC0 and 0xDB are the KISS FEND and FESC bytes, which cannot appear raw inside a frame.
        if (command == 0xC0 || command == 0xDB) continue;  // sent escaped: tested below
        // Of the 256 command values, 16 have the low four bits 0. 0xC0 is one of them and is
        // skipped here, so the loop counts 15 data frames, and the escaped frame below makes 16.
        const bool data = (command & 0x0F) == 0;
        dataFrames += data ? 1 : 0;
        const std::string wire =
            "\xC0" + std::string(1, static_cast<char>(command)) + frame + "\xC0";
        const LiveFrameOutcome outcome = Receive(wire);
        EXPECT_EQ(outcome.telemetry, data);
        EXPECT_EQ(outcome.relayed, data);
        // The counts grow only on data frames, so a non-data command leaves both unchanged.
        EXPECT_EQ(session.Store.RecordCount(), dataFrames);
        EXPECT_EQ(session.Digipeater.Messages.size(), static_cast<std::size_t>(dataFrames));
    }
    // 0xC0 (port 12, data) arrives escaped.
    Receive("\xC0\xDB\xDC" + frame + "\xC0");
    ++dataFrames;
    ASSERT_EQ(session.Store.RecordCount(), dataFrames);

    // The day's log read back: the same records, with the same times, in the same order.
    Session reread;
    FrameEvents quiet;
    FrameRouter rereadRouter{reread, quiet};
    // Reading the file back through the KISS log reader must give the same records, which shows
    // that non-data commands were never written to it.
    LoadKissLogBytes(rereadRouter, test::ReadBytes(dir.File("2023-04-01_.kss")));
    ASSERT_EQ(reread.Store.RecordCount(), dataFrames);
    for (int i = 1; i <= dataFrames; ++i) {
        EXPECT_EQ(reread.Store.At(i).RxTimestamp, session.Store.At(i).RxTimestamp) << i;
        EXPECT_EQ(reread.Store.At(i).ChannelValues, session.Store.At(i).ChannelValues) << i;
    }
}

// On a full disk the append fails part-way; the file is cut back to its length before it, and
// the status line says the append failed.
TEST_F(LiveFrameHandlerTest, AnAppendThatDoesNotFitLeavesNoTornFrame) {
    // A small 8 KiB tmpfs mount is filled by appending frames until one does not fit. The test is
    // skipped where the mount cannot be made.
    log.folder = dir.File("disk");
    std::filesystem::create_directory(log.folder);
    std::string whyNot;
    const auto mounted = test::ScopedMount::MakeSmallTmpfs(log.folder, 8 * 1024, whyNot);
    if (!mounted) GTEST_SKIP() << whyNot;
    const std::string path = log.folder + "/2023-04-01_.kss";
    std::string before;
    LiveFrameOutcome outcome;
    // At most 1000 frames, so the loop ends even if the mount never fills.
    for (int frame = 0; frame < 1000 && !outcome.logError; ++frame) {
        // The file's contents before each append, to compare with the file after the failing one.
        before = std::filesystem::exists(path) ? test::ReadBytes(path) : "";
        outcome = Receive(KissDataFrame(Telemetry()));
    }
    EXPECT_EQ(outcome.logError.reason, "No space left on device");
    EXPECT_EQ(port.status, "cannot add 104 bytes to " + path + ": No space left on device");
    // The failed append leaves the file exactly as it was before.
    EXPECT_EQ(test::ReadBytes(path), before);
    // Each entry is a 30-byte timestamp frame (two FENDs, the command byte and a 27-character time
    // text) plus the 104 wire bytes, so 134. A multiple of 134 means no partial entry remains.
    EXPECT_EQ(before.size() % 134, 0u);  // whole frames: 30 bytes of timestamp, 104 of frame
}

TEST_F(LiveFrameHandlerTest, AFullStoreStillLogsTheFrame) {
    // Fills the store to capacity before the frame arrives.
    test::HoldRecords(session.Store, RecordStore::kCapacity);
    const LiveFrameOutcome outcome = Receive(KissDataFrame(Telemetry()));
    EXPECT_TRUE(outcome.telemetry);
    // The store has no room, so no record is added, but the frame is still recognised and logged.
    EXPECT_FALSE(outcome.recordAdded);
    EXPECT_EQ(session.Store.RecordCount(), RecordStore::kCapacity);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"2023-04-01_.kss"});
}

// The file's timestamp frame sets the time of the data frames after it. A live frame arriving
// between them takes its own clock time and must not change the time the file's second data frame
// gets.
TEST_F(LiveFrameHandlerTest, AFrameReceivedDuringAFileLoadKeepsTheFilesTimes) {
    const std::string file =
        "\xC0\x09"
        "2023-01-02 03:04:05.678 UTC\xC0" +
        KissDataFrame(Telemetry()) + KissDataFrame(Telemetry());
    // Called by the port during the load. The live frame is received when port.loadChecks reaches
    // 4, which the comment below places between the file's two data frames.
    port.betweenFrames = [&] {
        // The live frame arrives between the file's two data frames.
        if (port.loadChecks == 4) Receive(KissDataFrame(Telemetry()));
    };
    LoadKissLogBytes(router, file);

    ASSERT_EQ(session.Store.RecordCount(), 3);
    EXPECT_EQ(session.Store.At(1).RxTimestamp, "2023-01-02 03:04:05.678 UTC");
    EXPECT_EQ(session.Store.At(2).RxTimestamp, "2023-04-01 08:15:30.125 UTC");
    // The third record, read after the live frame, still carries the file's time.
    EXPECT_EQ(session.Store.At(3).RxTimestamp, "2023-01-02 03:04:05.678 UTC");
}

}  // namespace
}  // namespace kx
