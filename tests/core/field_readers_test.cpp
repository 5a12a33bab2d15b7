// The frame buffer's field readers, the channel writer that reverses them, and the two
// hexadecimal conversions.

#include "decode/field_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "decode/field_writers.h"
#include "test_support.h"

namespace kx {
namespace {

using Reader = double (*)(const FrameBufferBytes&, std::int16_t);

// Wraps ReadU8 in the Reader signature so the byte readers can sit in the same case table as the
// wider readers.
double U8(const FrameBufferBytes& f, std::int16_t i) {
    return ReadU8(f, i);
}
// Same wrapper for ReadS8, so the one-byte signed and unsigned readings of a single byte can be
// compared case by case.
double S8(const FrameBufferBytes& f, std::int16_t i) {
    return ReadS8(f, i);
}

// One reader applied to bytes placed from index 10. The name becomes the generated test name, so
// each one must be unique and usable as a test name.
struct IntegerCase {
    const char* name;
    Reader reader;
    std::string bytes;  // placed at index 10 onwards
    double expected;
};

class IntegerReaderTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerReaderTest, ReadsTheFieldAtItsIndex) {
    const IntegerCase& c = GetParam();
    FrameBufferBytes f{};
    f.fill(0x55);  // neighbours that must not leak into the field
    // Only the field's own bytes are overwritten. A reader that reached past its width or before
    // its index would pick up 0x55 and miss the expected value.
    for (std::size_t k = 0; k < c.bytes.size(); ++k)
        f[10 + k] = static_cast<std::uint8_t>(c.bytes[k]);
    // S16BE over FF 9C reads 0xFF9C = 65436, which is kept by the unsigned reader and becomes
    // 65436 − 65536 = −100 when signed. Likewise S32BE over FD 05 0F 80 gives 4244967296 −
    // 4294967296 = −50000000.
    EXPECT_EQ(c.reader(f, 10), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, IntegerReaderTest,
    testing::Values(
        IntegerCase{"U8_7F", U8, test::Bytes({0x7F}), 127},
        IntegerCase{"S8_7F", S8, test::Bytes({0x7F}), 127},
        IntegerCase{"U8_80", U8, test::Bytes({0x80}), 128},
        IntegerCase{"S8_80", S8, test::Bytes({0x80}), -128},
        IntegerCase{"S8_FF", S8, test::Bytes({0xFF}), -1},
        IntegerCase{"S16BE_FF9C", ReadS16BE, test::Bytes({0xFF, 0x9C}), -100},
        IntegerCase{"U16BE_FF9C", ReadU16BE, test::Bytes({0xFF, 0x9C}), 65436},
        IntegerCase{"S16BE_7FFF", ReadS16BE, test::Bytes({0x7F, 0xFF}), 32767},
        IntegerCase{"S16BE_8000", ReadS16BE, test::Bytes({0x80, 0x00}), -32768},
        IntegerCase{"S32BE_80000000", ReadS32BE, test::Bytes({0x80, 0, 0, 0}), -2147483648.0},
        IntegerCase{"U32BE_80000000", ReadU32BE, test::Bytes({0x80, 0, 0, 0}), 2147483648.0},
        IntegerCase{"S32BE_FFFFFFFE", ReadS32BE, test::Bytes({0xFF, 0xFF, 0xFF, 0xFE}), -2},
        IntegerCase{"U32BE_FFFFFFFF", ReadU32BE, test::Bytes({0xFF, 0xFF, 0xFF, 0xFF}),
                    4294967295.0},
        IntegerCase{"U32BE_636BA900", ReadU32BE, test::Bytes({0x63, 0x6B, 0xA9, 0x00}), 1668000000},
        IntegerCase{"S32BE_FD050F80", ReadS32BE, test::Bytes({0xFD, 0x05, 0x0F, 0x80}), -50000000}),
    [](const testing::TestParamInfo<IntegerCase>& info) { return std::string(info.param.name); });

// An index is accepted only when the whole field, index plus width, ends at or before byte 256.
// U16BE at 255 and U32BE at 253 each run one byte past that, while 254 and 252 just fit; negative
// indices are refused outright.
TEST(IntegerReaders, RefuseIndicesOutsideTheBuffer) {
    const FrameBufferBytes f{};
    EXPECT_THROW(ReadU8(f, -1), std::out_of_range);
    EXPECT_THROW(ReadS8(f, 256), std::out_of_range);
    EXPECT_THROW(ReadU16BE(f, 255), std::out_of_range);
    EXPECT_THROW(ReadS16BE(f, -1), std::out_of_range);
    EXPECT_THROW(ReadS32BE(f, -3), std::out_of_range);
    EXPECT_THROW(ReadU32BE(f, 253), std::out_of_range);
    // The last fields that fit are read.
    EXPECT_NO_THROW(ReadU8(f, 255));
    EXPECT_NO_THROW(ReadU16BE(f, 254));
    EXPECT_NO_THROW(ReadU32BE(f, 252));
    EXPECT_NO_THROW(ReadU8(f, 0));
}

// Readers take the buffer as it stands and do not know the current frame's length, so stale bytes
// beyond a shorter frame are still read.
TEST(IntegerReaders, ReadWhatAnEarlierLongerFrameLeftBehind) {
    FrameBufferBytes f{};
    f[200] = 0x12;
    f[201] = 0x34;
    // A later, shorter frame overwrote only the first bytes; nothing cleared the rest.
    f[1] = 0x01;
    EXPECT_EQ(ReadU16BE(f, 200), 0x1234);
}

// Each channel's raw writer must round-trip through the reader its table entry names. Out-of-range
// values saturate for signed fields and wrap for unsigned ones.
TEST(ChannelWriter, WritesWhatTheChannelsReaderReadsAndSaturatesOrWraps) {
    const struct {
        FieldReader field;
        Reader reader;
        std::int64_t lo, hi;
    } shapes[] = {
        {FieldReader::U8, U8, 0, 0xFF},
        {FieldReader::S8, S8, -0x80, 0x7F},
        {FieldReader::U16BE, ReadU16BE, 0, 0xFFFF},
        {FieldReader::S16BE, ReadS16BE, -0x8000, 0x7FFF},
        {FieldReader::U32BE, ReadU32BE, 0, 0xFFFFFFFF},
        {FieldReader::S32BE, ReadS32BE, -0x80000000LL, 0x7FFFFFFF},
    };
    for (const ChannelDef& channel : kChannelTable) {
        if (channel.reader == FieldReader::TransponderRule) continue;
        // Every reader kind in kChannelTable other than TransponderRule must have a row in shapes,
        // because the find result is dereferenced unchecked.
        const auto& shape = *std::find_if(std::begin(shapes), std::end(shapes),
                                          [&](const auto& s) { return s.field == channel.reader; });
        const bool isSigned = shape.lo < 0;
        // Past the range, U8 takes −1 as 255 and 256 as 0, while S8 takes 128 as 127 and −129 as
        // −128.
        const struct {
            std::int64_t written, read;
        } cases[] = {
            {shape.lo, shape.lo},
            {shape.hi, shape.hi},
            {0, 0},
            {1, 1},
            {-1, isSigned ? -1 : shape.hi},
            {shape.hi + 1, isSigned ? shape.hi : 0},
            {shape.lo - 1, isSigned ? shape.lo : shape.hi},
        };
        for (const auto& c : cases) {
            std::string frame = test::ZeroFrame();
            test::SetChannelRaw(frame, channel.index, c.written);
            FrameBufferBytes buffer{};
            // The frame starts at buffer index 1, behind the command byte, so channel.firstByte is
            // a buffer index rather than a frame offset.
            std::copy(frame.begin(), frame.end(), buffer.begin() + 1);  // after the command byte
            EXPECT_EQ(shape.reader(buffer, channel.firstByte), static_cast<double>(c.read))
                << channel.key << " " << c.written;
        }
    }
    // A channel lying past the end of a 50-byte frame is refused with out_of_range. The
    // transponder channel, skipped above, cannot be written raw at all and is refused with
    // invalid_argument.
    std::string shortFrame = test::ZeroFrame(50);
    EXPECT_THROW(test::SetChannelRaw(shortFrame, ChannelIndexOf("s_band_tx_count"), 1),
                 std::out_of_range);
    EXPECT_THROW(test::SetChannelRaw(shortFrame, kTransponderChannel, 1), std::invalid_argument);
}

// Bytes 0, 10, 0xAB and 255 become 00, 0A, AB and FF, and an empty input gives empty text.
TEST(HexBytesText, WritesTwoUpperCaseDigitsPerByte) {
    EXPECT_EQ(HexBytesText(test::Bytes({0, 10, 0xAB, 255})), "000AABFF");
    EXPECT_EQ(HexBytesText(""), "");
}

// An optional 0x, 0X, &H or &h prefix is skipped, then hex digits are read up to the first
// non-digit. So "1Z" gives 1, while "G1", "0x" and "" give 0.
TEST(HexTextToNumber, ReadsLeadingHexDigitsWithOrWithoutAPrefix) {
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"0x1f", 31}, {"0X1F", 31}, {"&H1F", 31}, {"&h1f", 31}, {"1F", 31},
        {"ff", 255},  {"1Z", 1},    {"ZZ", 0},    {"", 0},      {"F", 15},
        {"0x", 0},    {"G1", 0},    {"00", 0},    {"c0", 192},
    };
    for (const auto& c : cases) EXPECT_EQ(HexTextToNumber(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kx
