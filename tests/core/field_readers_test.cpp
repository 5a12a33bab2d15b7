// The frame buffer's field readers and the two hexadecimal conversions.

#include "decode/field_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "test_support.h"

namespace kx {
namespace {

using Reader = double (*)(const FrameBufferBytes&, std::int16_t);

double U8(const FrameBufferBytes& f, std::int16_t i) {
    return ReadU8(f, i);
}
double S8(const FrameBufferBytes& f, std::int16_t i) {
    return ReadS8(f, i);
}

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
    for (std::size_t k = 0; k < c.bytes.size(); ++k)
        f[10 + k] = static_cast<std::uint8_t>(c.bytes[k]);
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
        IntegerCase{"S16LE_FF9C", ReadS16LE, test::Bytes({0xFF, 0x9C}), -25345},
        IntegerCase{"U16LE_FF9C", ReadU16LE, test::Bytes({0xFF, 0x9C}), 40191},
        IntegerCase{"S16BE_7FFF", ReadS16BE, test::Bytes({0x7F, 0xFF}), 32767},
        IntegerCase{"S16BE_8000", ReadS16BE, test::Bytes({0x80, 0x00}), -32768},
        IntegerCase{"U24LE_010203", ReadU24LE, test::Bytes({0x01, 0x02, 0x03}), 0x030201},
        IntegerCase{"U24LE_FFFFFF", ReadU24LE, test::Bytes({0xFF, 0xFF, 0xFF}), 16777215},
        IntegerCase{"S32BE_80000000", ReadS32BE, test::Bytes({0x80, 0, 0, 0}), -2147483648.0},
        IntegerCase{"U32BE_80000000", ReadU32BE, test::Bytes({0x80, 0, 0, 0}), 2147483648.0},
        IntegerCase{"S32LE_00000080", ReadS32LE, test::Bytes({0, 0, 0, 0x80}), -2147483648.0},
        IntegerCase{"U32LE_00000080", ReadU32LE, test::Bytes({0, 0, 0, 0x80}), 2147483648.0},
        IntegerCase{"S32BE_FFFFFFFE", ReadS32BE, test::Bytes({0xFF, 0xFF, 0xFF, 0xFE}), -2},
        IntegerCase{"U32BE_FFFFFFFF", ReadU32BE, test::Bytes({0xFF, 0xFF, 0xFF, 0xFF}),
                    4294967295.0},
        IntegerCase{"U32BE_636BA900", ReadU32BE, test::Bytes({0x63, 0x6B, 0xA9, 0x00}), 1668000000},
        IntegerCase{"S32BE_FD050F80", ReadS32BE, test::Bytes({0xFD, 0x05, 0x0F, 0x80}), -50000000}),
    [](const testing::TestParamInfo<IntegerCase>& info) { return std::string(info.param.name); });

TEST(IntegerReaders, RefuseIndicesOutsideTheBuffer) {
    const FrameBufferBytes f{};
    EXPECT_THROW(ReadU8(f, -1), std::out_of_range);
    EXPECT_THROW(ReadS8(f, 256), std::out_of_range);
    EXPECT_THROW(ReadU16BE(f, 255), std::out_of_range);
    EXPECT_THROW(ReadS16LE(f, -1), std::out_of_range);
    EXPECT_THROW(ReadU24LE(f, 254), std::out_of_range);
    EXPECT_THROW(ReadU32BE(f, 253), std::out_of_range);
    EXPECT_THROW(ReadS32LE(f, -3), std::out_of_range);
    // The last fields that fit are read.
    EXPECT_NO_THROW(ReadU8(f, 255));
    EXPECT_NO_THROW(ReadU16BE(f, 254));
    EXPECT_NO_THROW(ReadU32BE(f, 252));
    EXPECT_NO_THROW(ReadU8(f, 0));
}

TEST(IntegerReaders, ReadWhatAnEarlierLongerFrameLeftBehind) {
    FrameBufferBytes f{};
    f[200] = 0x12;
    f[201] = 0x34;
    // A later, shorter frame overwrote only the first bytes; nothing cleared the rest.
    f[1] = 0x01;
    EXPECT_EQ(ReadU16BE(f, 200), 0x1234);
}

std::uint32_t FloatBits(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

TEST(FloatReaders, TakeTheBytesAsBitPatternsInEitherOrder) {
    FrameBufferBytes f{};
    const std::uint8_t one[] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f, least significant first
    for (int k = 0; k < 4; ++k) f[20 + k] = one[k];
    for (int k = 0; k < 4; ++k) f[30 + k] = one[3 - k];
    EXPECT_EQ(ReadF32LE(f, 20), 1.0f);
    EXPECT_EQ(ReadF32BE(f, 30), 1.0f);

    const std::uint8_t minusOneAndHalf[] = {0xBF, 0xF8, 0, 0, 0, 0, 0, 0};  // -1.5, most first
    for (int k = 0; k < 8; ++k) f[40 + k] = minusOneAndHalf[k];
    for (int k = 0; k < 8; ++k) f[50 + k] = minusOneAndHalf[7 - k];
    EXPECT_EQ(ReadF64BE(f, 40), -1.5);
    EXPECT_EQ(ReadF64LE(f, 50), -1.5);
}

TEST(FloatReaders, PassNaNBitsThroughUnchanged) {
    FrameBufferBytes f{};
    const std::uint8_t quietNaN[] = {0x7F, 0xC0, 0x00, 0x01};
    for (int k = 0; k < 4; ++k) f[60 + k] = quietNaN[k];
    const float value = ReadF32BE(f, 60);
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(FloatBits(value), 0x7FC00001u);
}

TEST(FloatReaders, ReadZerosForBytesOutsideTheBuffer) {
    FrameBufferBytes f{};
    f[0] = 0x11;
    f[1] = 0x22;
    f[254] = 0x80;
    f[255] = 0x3F;
    // The two low bytes are f[254], f[255]; the two high bytes lie past the end.
    EXPECT_EQ(FloatBits(ReadF32LE(f, 254)), 0x00003F80u);
    // Big-endian: f[254] is the most significant byte.
    EXPECT_EQ(FloatBits(ReadF32BE(f, 254)), 0x803F0000u);
    // Before the start: only f[0] and f[1] are copied, into the two high positions.
    EXPECT_EQ(FloatBits(ReadF32LE(f, -2)), 0x22110000u);
    EXPECT_EQ(ReadF64LE(f, 300), 0.0);
}

TEST(AssembleLittleEndian, TakesTheSignFromTheMostSignificantByteOnly) {
    const std::vector<std::uint8_t> bytes{0xFF, 0xFF, 0xFF};
    EXPECT_EQ(AssembleLittleEndian(bytes, 1, 3, false), -1);
    EXPECT_EQ(AssembleLittleEndian(bytes, 1, 3, true), 16777215);
    EXPECT_EQ(AssembleLittleEndian(bytes, 1, 2, false), -1);  // end byte is the top byte
    const std::vector<std::uint8_t> lowTop{0xFF, 0x7F};
    EXPECT_EQ(AssembleLittleEndian(lowTop, 1, 2, false), 32767);
}

TEST(AssembleLittleEndian, ReturnsASingleByteUnsignedWhateverTheFlag) {
    const std::vector<std::uint8_t> bytes{0x01, 0xFF};
    EXPECT_EQ(AssembleLittleEndian(bytes, 2, 2, false), 255);
}

TEST(AssembleLittleEndian, EndOfZeroOrLessMeansTheLastPosition) {
    const std::vector<std::uint8_t> bytes{0x34, 0x12, 0x80};
    EXPECT_EQ(AssembleLittleEndian(bytes, 1, 0, true), 0x801234);
    EXPECT_EQ(AssembleLittleEndian(bytes, 2, -5, false), 0x12 - 128 * 256);
}

TEST(AssembleLittleEndian, ReportsAStartBehindTheEndWithTheMessageAndMinusOne) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    std::vector<std::string> messages;
    const MessageNotifier notify = [&](const std::string& text) { messages.push_back(text); };

    EXPECT_EQ(AssembleLittleEndian(bytes, 3, 2, true, notify), -1);
    EXPECT_EQ(AssembleLittleEndian(bytes, -1, 2, true, notify), -1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Start record can not be greater then End record...!");

    // Without a listener the result is the same.
    EXPECT_EQ(AssembleLittleEndian(bytes, 3, 2, true), -1);
}

TEST(AssembleLittleEndian, GivesZeroSilentlyForPositionsOutsideTheSequence) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    int messages = 0;
    const MessageNotifier notify = [&](const std::string&) { ++messages; };
    EXPECT_EQ(AssembleLittleEndian(bytes, 0, 2, true, notify), 0);
    EXPECT_EQ(AssembleLittleEndian(bytes, 1, 4, true, notify), 0);
    EXPECT_EQ(messages, 0);
}

TEST(HexByteText, WritesTwoUpperCaseDigits) {
    EXPECT_EQ(HexByteText(0), "00");
    EXPECT_EQ(HexByteText(10), "0A");
    EXPECT_EQ(HexByteText(0xAB), "AB");
    EXPECT_EQ(HexByteText(255), "FF");
}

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
