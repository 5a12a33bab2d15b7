// DecodeTelemetryFrame: the channel layout, the scaled channels, the transponder rule, the
// on-board time, the session log and the full store.

#include "decode/telemetry_decoder.h"

#include <gtest/gtest.h>

#include "decode/channel_table.h"
#include "test_support.h"

namespace kx {
namespace {

using test::Decode;
using test::SetFrameBytes;
using test::ZeroFrame;

// gtest builds a new fixture for every TEST_F, so each test starts with an empty session and a
// port that has recorded nothing; within one test, every decode adds to the same store.
class DecoderTest : public testing::Test {
protected:
    // Decodes `frame` into a fresh record and returns it.
    const TelemetryRecord& DecodeOne(const std::string& frame) {
        Decode(session, port, frame);
        // At is 1-based, so the record just appended sits at the current RecordCount.
        return session.Store.At(session.Store.RecordCount());
    }
    double Channel(const std::string& frame, int channel) {
        return DecodeOne(frame).ChannelValues[static_cast<std::size_t>(channel)];
    }

    Session session;
    test::RecordingPort port;
};

// With frame byte k holding the value k, every channel shows which bytes it read.
TEST_F(DecoderTest, ReadsEveryChannelFromItsOwnBytes) {
    std::string frame = ZeroFrame();
    // Frame bytes count from 1, so byte k sits at index k - 1 and holds the value k for all 101
    // bytes.
    for (int k = 1; k <= 101; ++k) frame[static_cast<std::size_t>(k - 1)] = static_cast<char>(k);
    const auto& values = DecodeOne(frame).ChannelValues;

    // Big-endian reads of the values the loop wrote: a 16-bit channel starting at byte 13 expects
    // 13 * 256 + 14 = 3342, and be32 extends this over the four bytes k to k + 3.
    auto be16 = [](int k) { return k * 256.0 + (k + 1); };
    auto be32 = [](int k) { return ((k * 256.0 + (k + 1)) * 256 + (k + 2)) * 256 + (k + 3); };
    const double expected[kChannelCount] = {
        be16(13),
        be16(15),
        be16(17),
        be16(19),
        be16(21),  // 0-4
        23,
        24,
        25,
        26,
        27,
        28,
        29,  // 5-11
        be16(30),
        be16(32),
        be16(34),
        36,
        37,
        be16(38),
        be16(40),  // 12-18
        be16(42),
        be16(44),
        be16(46),
        be16(48),
        50,
        51,
        52,
        53,
        54,  // 19-27
        be16(55) / 100,
        be16(57) / 100,
        be16(59) / 100,  // 28-30
        100 * (be16(61) / 10 - 484),
        100 * (be16(63) / 10 - 1066),  // 31-32
        100 * (be16(65) / 10 - 418),   // 33
        67,
        68,
        69,
        70,
        be16(71),
        be16(73),
        be16(75),
        be16(77),
        79,  // 34-42
        be32(80),
        be32(84) / 1000000,
        be32(88) / 1000000,
        be32(92) / 1000000,  // 43-46
        be16(96),
        be16(98),
        100,
        101,  // 47-50
        2,    // status word 0x0506 has bit 14 clear                           // 51
    };
    // Exact comparison of doubles, so each expected entry spells out the scaling in the order the
    // magnetometer test below requires: divide by 10, subtract, then multiply by 100.
    for (int i = 0; i < kChannelCount; ++i) {
        EXPECT_EQ(values[static_cast<std::size_t>(i)], expected[i]) << "channel " << i;
    }
}

// Traced: 4840 / 10 - 484 = 0; raw 0 gives 100 * -484; raw -1 arrives as the bytes 0xFF 0xFF, read
// signed as -1, giving 100 * (-0.1 - 484) = -48410; and 4841 / 10 - 484 leaves 0.1000000000000227
// in doubles, so multiplying by 100 yields 10.000000000002274 rather than 10.
TEST_F(DecoderTest, KeepsTheMagnetometerArithmeticInItsWrittenOrder) {
    const struct {
        int raw;
        double expected;
    } cases[] = {{4840, 0}, {0, -48400}, {-1, -48410}, {4841, 10.000000000002274}};
    for (const auto& c : cases) {
        std::string frame = ZeroFrame();
        // Splits raw into its high and low byte; for -1 both masks give 0xFF.
        SetFrameBytes(frame, 61, {(c.raw >> 8) & 0xFF, c.raw & 0xFF});
        // Exact comparison: 4841 must not come out as the simplified 10.
        EXPECT_EQ(Channel(frame, 31), c.expected) << "raw " << c.raw;
    }
    std::string frame = ZeroFrame();
    // 10660 / 10 - 1066 and 4180 / 10 - 418 are both exactly 0, for channels 32 and 33.
    SetFrameBytes(frame, 63, {0x29, 0xA4});  // 10660
    SetFrameBytes(frame, 65, {0x10, 0x54});  // 4180
    EXPECT_EQ(DecodeOne(frame).ChannelValues[32], 0);
    // Reads channel 33 of the record decoded on the line above, which is still the newest one.
    EXPECT_EQ(session.Store.At(session.Store.RecordCount()).ChannelValues[33], 0);
}

// The gyroscope raw values are divided by 100 and the position values by 1000000: -100 gives -1,
// 12345 gives 123.45, 50000000 gives 50 and 500000 gives 0.5.
TEST_F(DecoderTest, ScalesGyroscopesAndGps) {
    std::string frame = ZeroFrame();
    SetFrameBytes(frame, 55, {0xFF, 0x9C});              // gyroscope X raw -100
    SetFrameBytes(frame, 57, {0x30, 0x39});              // gyroscope Y raw 12345
    SetFrameBytes(frame, 84, {0x02, 0xFA, 0xF0, 0x80});  // latitude 50000000
    SetFrameBytes(frame, 88, {0xFD, 0x05, 0x0F, 0x80});  // longitude -50000000
    SetFrameBytes(frame, 92, {0x00, 0x07, 0xA1, 0x20});  // altitude 500000
    // All four bytes 0xFF: the GPS fix time reads them unsigned as 4294967295, while the longitude
    // bytes above read signed as -50000000.
    SetFrameBytes(frame, 80, {0xFF, 0xFF, 0xFF, 0xFF});  // GPS fix time
    const auto& v = DecodeOne(frame).ChannelValues;
    EXPECT_EQ(v[28], -1);
    EXPECT_EQ(v[29], 123.45);
    EXPECT_EQ(v[44], 50);
    EXPECT_EQ(v[45], -50);
    EXPECT_EQ(v[46], 0.5);
    EXPECT_EQ(v[43], 4294967295.0);
}

// The same byte reads two ways: 0xF6 at byte 23 is 246 on channel 5 but 0xF6 at byte 24 is -10 on
// channel 6, so the test pins which channels are signed.
TEST_F(DecoderTest, ReadsTemperaturesSignedAndCountersUnsigned) {
    std::string frame = ZeroFrame();
    SetFrameBytes(frame, 23, {0xF6, 0xF6});  // EPS boot cause, MPPT X temperature
    SetFrameBytes(frame, 54, {0x80});        // OBC temperature
    SetFrameBytes(frame, 42, {0xFF, 0x9C});  // last RSSI
    const auto& v = DecodeOne(frame).ChannelValues;
    EXPECT_EQ(v[5], 246);
    EXPECT_EQ(v[6], -10);
    // 0x80 is the lowest signed byte, -128, and 0xFF9C is -100 as a signed 16-bit value.
    EXPECT_EQ(v[27], -128);
    EXPECT_EQ(v[19], -100);
}

// Channel 51 comes from bit 14 (0x4000) of the status word at bytes 5 and 6 and from byte 52: with
// the bit set, byte 52 of 0x03 gives 1 while 0x02 and 0xFE give 0; with the bit clear the result
// is 2. 0xBFFF sets every other bit and 0xC000 adds bit 15, and neither changes the outcome in
// these cases.
TEST_F(DecoderTest, AppliesTheTransponderRule) {
    const struct {
        int statusHigh, statusLow, swStatus;
        double expected;
    } cases[] = {
        {0x40, 0x00, 0x03, 1}, {0x40, 0x00, 0x02, 0}, {0x00, 0x00, 0x03, 2},
        {0xBF, 0xFF, 0x03, 2}, {0xC0, 0x00, 0x03, 1}, {0xC0, 0x00, 0xFE, 0},
    };
    for (const auto& c : cases) {
        std::string frame = ZeroFrame();
        SetFrameBytes(frame, 5, {c.statusHigh, c.statusLow});
        SetFrameBytes(frame, 52, {c.swStatus});
        EXPECT_EQ(Channel(frame, 51), c.expected)
            << std::hex << "status " << c.statusHigh << c.statusLow << " byte 52 " << c.swStatus;
    }
}

// The on-board time is a count of seconds from 1970 in bytes 9 to 12: zero gives the epoch, and
// four bytes of 0xFF give the last second an unsigned 32-bit count reaches, so the field is read
// unsigned.
TEST_F(DecoderTest, FormatsTheOnBoardTime) {
    EXPECT_EQ(DecodeOne(ZeroFrame()).ObcTimestamp, "1970-01-01 00:00:00");
    std::string frame = ZeroFrame();
    SetFrameBytes(frame, 9, {0x63, 0x6B, 0xA9, 0x00});
    EXPECT_EQ(DecodeOne(frame).ObcTimestamp, "2022-11-09 13:20:00");
    SetFrameBytes(frame, 9, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(DecodeOne(frame).ObcTimestamp, "2106-02-07 06:28:15");
}

TEST_F(DecoderTest, DecodesA105ByteFrameLikeItsFirst101Bytes) {
    std::string frame105 = ZeroFrame(105);
    // Fills every byte, the four beyond byte 101 included, with k * 37 + 11 cut to eight bits.
    for (std::size_t k = 0; k < frame105.size(); ++k) frame105[k] = static_cast<char>(k * 37 + 11);
    const TelemetryRecord longer = DecodeOne(frame105);
    const TelemetryRecord shorter = DecodeOne(frame105.substr(0, 101));
    EXPECT_EQ(longer.ChannelValues, shorter.ChannelValues);
    EXPECT_EQ(longer.ObcTimestamp, shorter.ObcTimestamp);
}

TEST_F(DecoderTest, AppendsOneLogLineAndOneRecordPerFrame) {
    std::string frame = ZeroFrame();
    // Three frames with different reception texts, so the log lines and records show their arrival
    // order.
    for (const char* rx : {"t1", "t2", "t3"}) Decode(session, port, frame, rx);
    EXPECT_EQ(session.Store.RecordCount(), 3);
    EXPECT_EQ(port.scrollMaximum, 3);
    // A 101-byte zero frame written as two hex digits per byte gives 202 zeros on each log line,
    // after the reception text and the " | " separator.
    const std::string hex(202, '0');
    EXPECT_EQ(session.SessionLog, "t1 | " + hex + "\r\nt2 | " + hex + "\r\nt3 | " + hex + "\r\n");
    // At(2) is the second frame, since records count from 1.
    EXPECT_EQ(session.Store.At(2).RxTimestamp, "t2");
}

TEST_F(DecoderTest, StopsStoringWhenTheStoreIsFull) {
    std::string frame = ZeroFrame();
    for (int n = 1; n <= RecordStore::kCapacity; ++n) {
        // Bytes 13 and 14 carry n, so channel 0 of record n reads n and shows which frame each
        // slot holds.
        SetFrameBytes(frame, 13, {(n >> 8) & 0xFF, n & 0xFF});
        Decode(session, port, frame);
    }
    // ASSERT, because the later checks depend on the capacity of 10000 having been reached.
    ASSERT_EQ(session.Store.RecordCount(), 10000);
    EXPECT_EQ(session.Store.At(10000).ChannelValues[0], 10000);
    // No status while the store fills; the port's status is set only once a frame is refused.
    EXPECT_EQ(port.status, "");
    const std::string logBefore = session.SessionLog;

    // 0x7FFF differs from every stored value, so a record overwritten by this frame would show up
    // at At(10000).
    SetFrameBytes(frame, 13, {0x7F, 0xFF});
    Decode(session, port, frame);
    EXPECT_EQ(session.Store.RecordCount(), 10000);
    EXPECT_EQ(session.Store.At(10000).ChannelValues[0], 10000);
    EXPECT_EQ(session.SessionLog, logBefore);
    // scrollMaximum stays at 10000, so the refused frame reached no OnRecordDecoded call, and
    // OnStoreFull set the status text.
    EXPECT_EQ(port.scrollMaximum, 10000);
    EXPECT_EQ(port.status, "record store full: 10000 records");
}

// The exports write these caption and unit strings byte for byte, so they are compared exactly as
// the table holds them; the loop checks that each entry's index matches its position.
TEST(ChannelTable, HasTheCaptionsAndUnitsThatTheExportsWrite) {
    EXPECT_STREQ(kChannelTable[20].caption, "OBC Boot Cout");
    EXPECT_STREQ(kChannelTable[20].unit, "");
    EXPECT_STREQ(kChannelTable[28].caption, "Gyroscope X");
    EXPECT_STREQ(kChannelTable[28].unit, "\xB0/s");
    EXPECT_STREQ(kChannelTable[6].unit, "C");
    for (int i = 0; i < kChannelCount; ++i)
        EXPECT_EQ(kChannelTable[static_cast<std::size_t>(i)].index, i);
}

}  // namespace
}  // namespace kx
