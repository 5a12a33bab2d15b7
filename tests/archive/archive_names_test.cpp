// Record times and the line protocol of the archives.

#include <gtest/gtest.h>

#include "archive/influx_line.h"
#include "archive/influx_sender.h"
#include "archive/record_times.h"
#include "test_support.h"

namespace kx {
namespace {

TEST(RecordTimesTest, ReadsEveryReceptionForm) {
    const struct {
        const char* text;
        std::optional<std::int64_t> millis;
    } cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"2023-04-01 08:15:30", 1680336930000},
        {"2023-04-01 08:15:30.125", 1680336930125},
        {"2023-04-01 08:15:30.125 UTC", 1680336930125},
        {"2023-04-01T08:15:30", 1680336930000},
        {"2024-02-29 23:59:59.999", 1709251199999},
        {"", std::nullopt},
        {"2023-04-01 08:15:30 UTC", std::nullopt},
        {"2023-04-01 08:15:30.12", std::nullopt},
        {"2023-02-29 08:15:30", std::nullopt},
        {"2023-13-01 08:15:30", std::nullopt},
        {"2023-04-01 24:00:00", std::nullopt},
        {"2023-04-01 08:60:00", std::nullopt},
        {"2023-04-01 08:15:3x", std::nullopt},
        {"2023/04/01 08:15:30", std::nullopt},
        {"2023-04-01 08:15:30,125", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReceptionUnixMillis(c.text), c.millis) << c.text;
}

TEST(RecordTimesTest, OnBoardTimeIsFrameBytesNineToTwelve) {
    std::string frame = test::ZeroFrame();
    test::SetFrameBytes(frame, 9, {0x63, 0x6B, 0xA9, 0x00});
    EXPECT_EQ(OnBoardUnixSeconds(frame), 1668000000);
    test::SetFrameBytes(frame, 9, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(OnBoardUnixSeconds(frame), 4294967295);
    EXPECT_EQ(OnBoardUnixSeconds(frame.substr(0, 11)), std::nullopt);
}

TEST(InfluxLineTest, WritesOnePointPerRecord) {
    TelemetryRecord record;
    record.RxTimestamp = "2023-04-01 08:15:30.125 UTC";
    record.ObcTimestamp = "2022-11-09 13:20:00";
    record.ChannelValues[0] = 1;
    record.ChannelValues[28] = -1.23;
    record.ChannelValues[31] = 10.000000000002274;
    record.ChannelValues[43] = 4294967295;
    std::string line;
    AppendInfluxLine(line, record, EscapeInfluxTag("GS 1,a=b"), 1680336930125);

    std::array<std::string, kChannelCount> texts;
    texts.fill("0");
    texts[0] = "1";
    texts[28] = "-1.23";
    texts[31] = "10.000000000002274";
    texts[43] = "4294967295";
    std::string expected = "kestralix,station=GS\\ 1\\,a\\=b ";
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        expected += std::string(i ? "," : "") + kChannelTable[i].key + "=" + texts[i];
    }
    expected += " 1680336930125\n";
    EXPECT_EQ(line, expected);
}

TEST(InfluxLineTest, TakesTheReceptionTimeElseTheOnBoardTime) {
    std::string frame = test::ZeroFrame();
    test::SetFrameBytes(frame, 9, {0x63, 0x6B, 0xA9, 0x00});
    TelemetryRecord record;
    record.ObcTimestamp = "2022-11-09 13:20:00";
    record.RxTimestamp = "2023-04-01 08:15:30";
    EXPECT_EQ(InfluxPointMillis(record, frame), 1680336930000);
    record.RxTimestamp = "";
    EXPECT_EQ(InfluxPointMillis(record, frame), 1668000000000);
    record.ObcTimestamp = "";
    EXPECT_EQ(InfluxPointMillis(record, frame), std::nullopt);
}

TEST(InfluxLineTest, WriteUrlAsksForMilliseconds) {
    const struct {
        const char* given;
        std::optional<std::string> url;
    } cases[] = {
        {"http://h:8086/write?db=k", "http://h:8086/write?db=k&precision=ms"},
        {"http://h:8086/write", "http://h:8086/write?precision=ms"},
        {"https://h/write?db=k&", "https://h/write?db=k&precision=ms"},
        {"http://h/write?precision=ms&db=k", "http://h/write?precision=ms&db=k"},
        {"http://h/write?db=k&precision=s", std::nullopt},
        {"h:8086/write?db=k", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(InfluxWriteUrl(c.given), c.url) << c.given;
    EXPECT_EQ(UrlForMessages("http://h/write?db=k&u=me&p=secret"), "http://h/write");
    EXPECT_TRUE(IsValidStationName("Gs 1, roof"));
    for (const char* bad : {"", "a\\b", "a\nb", "tab\there"})
        EXPECT_FALSE(IsValidStationName(bad)) << bad;
}

}  // namespace
}  // namespace kx
