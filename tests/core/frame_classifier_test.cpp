// KISS unescaping and the routing of frames to the decoder or the digipeater list.

#include "sources/frame_classifier.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sources/frame_router.h"
#include "sources/kiss.h"
#include "test_support.h"

namespace kx {
namespace {

using test::Bytes;

// The first pass turns DB DC into C0 and the second turns DB DD into DB. A lone DB is kept. For DB
// DB DD DC, the first pass finds no DB DC pair, and the second then turns bytes 1–2 into DB,
// giving DB DB DC.
TEST(UnescapeKiss, RunsItsTwoPassesInOrder) {
    const struct {
        const char* name;
        std::string escaped;
        std::string expected;
    } cases[] = {
        {"fend and fesc", Bytes({0xDB, 0xDC, 0xDB, 0xDD}), Bytes({0xC0, 0xDB})},
        {"escaped fesc before a plain tfend", Bytes({0xDB, 0xDD, 0xDC}), Bytes({0xDB, 0xDC})},
        {"fesc fesc tfend", Bytes({0xDB, 0xDB, 0xDC}), Bytes({0xDB, 0xC0})},
        {"second pass sees the first pass's result", Bytes({0xDB, 0xDB, 0xDD, 0xDC}),
         Bytes({0xDB, 0xDB, 0xDC})},
        {"fesc before another byte", Bytes({0xDB, 0x41}), Bytes({0xDB, 0x41})},
        {"fesc at the end", Bytes({0x41, 0xDB}), Bytes({0x41, 0xDB})},
        {"plain bytes", Bytes({0x00, 0x41, 0xFF}), Bytes({0x00, 0x41, 0xFF})},
        {"empty", "", ""},
    };
    // The overload writing into an existing string must leave exactly the result, with none of the
    // 300 earlier characters left behind.
    std::string reused(300, 'x');  // room left by a longer frame
    for (const auto& c : cases) {
        EXPECT_EQ(UnescapeKiss(c.escaped), c.expected) << c.name;
        UnescapeKiss(c.escaped, reused);
        EXPECT_EQ(reused, c.expected) << c.name;
    }
}

// FENDs are counted sixteen bytes at a time: every length and position around the blocks.
TEST(CountFends, CountsEveryFendWhereverItStands) {
    const std::string bytes = Bytes({0xC0, 0x40, 0xC1, 0xC0, 0xC0, 0x00, 0xE0, 0x80, 0xC0, 0x7F,
                                     0xFF, 0xC0, 0xBF, 0xC0, 0xC0, 0xC0, 0x41, 0xC0, 0x01, 0xC0});
    // Every start and length in the 20 bytes is tried, so FENDs fall at each offset inside and
    // across the sixteen-byte blocks.
    for (std::size_t start = 0; start < bytes.size(); ++start) {
        for (std::size_t length = 0; start + length <= bytes.size(); ++length) {
            const std::string_view part = std::string_view(bytes).substr(start, length);
            EXPECT_EQ(CountFends(part), std::count(part.begin(), part.end(), kFend))
                << start << "+" << length;
        }
    }
    // Long runs: more FENDs at one position than a byte can count.
    EXPECT_EQ(CountFends(std::string(10007, kFend)), 10007);
    // The 10007 FESC bytes are not counted, and because 10007 is not a multiple of 16, the 10
    // FENDs of the tail fall out of block alignment.
    EXPECT_EQ(CountFends(std::string(10007, kFesc) + bytes), 10);
}

class FrameRouterTest : public testing::Test {
protected:
    // Route returns whether the frame was decoded as telemetry; listing a frame as a relayed
    // message does not count as decoded.
    bool Classify(const std::string& frame, SourceKind source = SourceKind::File) {
        return router.Route({.bytes = frame, .rxTimestamp = "rx", .source = source});
    }
    // Builds a zero frame with kDigipeaterMarker at bytes 3 to 5 and the given text from byte 6.
    // The frame length stays unchanged.
    static std::string Marked(std::size_t length, const std::string& text = "") {
        std::string frame = test::ZeroFrame(length);
        frame.replace(3, 3, kDigipeaterMarker);
        frame.replace(6, text.size(), text);
        return frame;
    }

    Session session;
    test::RecordingPort port;
    FrameRouter router{session, port};
};

// From files, 101 and 105 bytes are telemetry; live, only 101 is.
TEST(IsTelemetryLength, AcceptsBothLengthsFromFilesAndOnlyTheShortOneLive) {
    EXPECT_TRUE(IsTelemetryLength(101, SourceKind::File));
    EXPECT_TRUE(IsTelemetryLength(105, SourceKind::File));
    EXPECT_TRUE(IsTelemetryLength(101, SourceKind::Live));
    EXPECT_FALSE(IsTelemetryLength(105, SourceKind::Live));
    EXPECT_FALSE(IsTelemetryLength(102, SourceKind::File));
}

// Only those two lengths add a record, and no frame of any length in this table is listed as a
// relayed message.
TEST_F(FrameRouterTest, DecodesTheTelemetryLengths) {
    const struct {
        std::size_t length;
        bool telemetry;
    } cases[] = {{101, true}, {105, true}, {100, false}, {102, false}, {104, false}, {0, false}};
    for (const auto& c : cases) {
        const int before = session.Store.RecordCount();
        EXPECT_EQ(Classify(test::ZeroFrame(c.length)), c.telemetry) << c.length;
        EXPECT_EQ(session.Store.RecordCount(), before + (c.telemetry ? 1 : 0)) << c.length;
    }
    EXPECT_TRUE(session.Digipeater.Messages.empty());
}

// A listed message is the receive time, two spaces, then every byte after the marker. That leaves
// "rx  " alone when nothing follows the marker.
TEST_F(FrameRouterTest, ListsMarkedFramesThatAreNotTelemetry) {
    Classify(Marked(102, std::string(96, 'x')));
    Classify(Marked(6));                     // marker and nothing after it
    // A five-byte frame holds only part of the marker, so it is neither listed nor decoded.
    Classify(Bytes({0, 0, 0, 0x00, 0x1D}));  // marker cut short
    ASSERT_EQ(session.Digipeater.Messages.size(), 2u);
    EXPECT_EQ(session.Digipeater.Messages[0], "rx  " + std::string(96, 'x'));
    EXPECT_EQ(session.Digipeater.Messages[1], "rx  ");
    EXPECT_EQ(session.Store.RecordCount(), 0);
}

// Telemetry length wins over the marker, so the frame is decoded and not listed.
TEST_F(FrameRouterTest, DecodesMarkedTelemetryFramesWithoutListingThem) {
    EXPECT_TRUE(Classify(Marked(101, "AB>CD")));
    EXPECT_EQ(session.Store.RecordCount(), 1);
    EXPECT_TRUE(session.Digipeater.Messages.empty());
}

// A live 105-byte frame is not decoded, and a live marked frame is not listed by Route. Listing
// happens only through an explicit ListRelayedMessage call.
TEST_F(FrameRouterTest, LiveFramesAreDecodedAtTheShortLengthOnlyAndNeverListed) {
    EXPECT_TRUE(Classify(test::ZeroFrame(101), SourceKind::Live));
    EXPECT_FALSE(Classify(test::ZeroFrame(105), SourceKind::Live));
    EXPECT_FALSE(Classify(Marked(102, "AB>CD"), SourceKind::Live));
    EXPECT_EQ(session.Store.RecordCount(), 1);
    EXPECT_TRUE(session.Digipeater.Messages.empty());

    router.ListRelayedMessage({.bytes = Marked(102, "AB>CD"), .rxTimestamp = "later"});
    // Only the first 12 characters are compared, because the 102-byte frame carries zero bytes
    // after the five text characters.
    EXPECT_EQ(session.Digipeater.Messages[0].substr(0, 12), "later  AB>CD");
}

// The first frame sets bytes at 13 and is 105 long. The second, all zero and 101 long, must decode
// with channel 0 at 0 and its own time, taking nothing over from the first.
TEST_F(FrameRouterTest, DecodesEachFrameFromItsOwnBytesAndTime) {
    std::string first = test::ZeroFrame(105);
    test::SetFrameBytes(first, 13, {0x12, 0x34});
    Classify(first);
    router.Route({.bytes = test::ZeroFrame(101), .rxTimestamp = "second"});
    ASSERT_EQ(session.Store.RecordCount(), 2);
    EXPECT_EQ(session.Store.At(2).ChannelValues[0], 0);
    EXPECT_EQ(session.Store.At(2).RxTimestamp, "second");
    // The session log line is the time, " | ", then the frame in hex: 101 bytes give 202
    // characters.
    EXPECT_EQ(test::LogLines(session.SessionLog).back(), "second | " + std::string(202, '0'));
}

// Both frames miss the marker, so nothing is decoded, listed or logged.
TEST_F(FrameRouterTest, DropsOtherFramesWithoutATrace) {
    Classify(Bytes({1, 2, 3, 0x00, 0x1D, 0x04, 'A'}));
    Classify(Bytes({1, 2, 3, 0x03, 0x1D, 0x00, 'A'}));
    EXPECT_EQ(session.Store.RecordCount(), 0);
    EXPECT_TRUE(session.Digipeater.Messages.empty());
    EXPECT_EQ(session.SessionLog, "");
}

}  // namespace
}  // namespace kx
