// Record times and the line protocol of the archives.

#include <gtest/gtest.h>

#include "archive/influx_line.h"
#include "archive/influx_sender.h"
#include "archive/record_times.h"
#include "test_support.h"

namespace kx {
namespace {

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
    record.ChannelValues[32] = -12039.999999999998;  // a magnetometer value the CSV shows -12040
    record.ChannelValues[43] = 4294967295;
    std::string line;
    AppendInfluxLine(line, record, EscapeInfluxTag("GS 1,a=b"), 1680336930125);

    std::array<std::string, kChannelCount> texts;
    texts.fill("0");
    texts[0] = "1";
    texts[28] = "-1.23";
    // The values the CSV shows.
    texts[31] = "10.0000000000023";
    texts[32] = "-12040";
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
        // A fragment is never sent, nor would a precision after it be.
        {"http://h/write?db=k#part", std::nullopt},
        {"http://h/write#part", std::nullopt},
        // The parameters as the server reads them, percent-decoded.
        {"http://h/write?db=k&%70recision=ns", std::nullopt},
        {"http://h/write?db=k&precision=n%73", std::nullopt},
        {"http://h/write?db=k&precision=m%73", "http://h/write?db=k&precision=m%73"},
        {"http://h/write?db=my+db%21", "http://h/write?db=my+db%21&precision=ms"},
        {"http://h/write?db=k%zz", std::nullopt},
        {"http://h/write?db=k%4", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(InfluxWriteUrl(c.given), c.url) << c.given;
    EXPECT_EQ(UrlForMessages("http://h/write?db=k&u=me&p=secret"), "http://h/write");
    EXPECT_TRUE(IsValidStationName("Gs 1, roof"));
    for (const char* bad : {"", "a\\b", "a\nb", "tab\there"})
        EXPECT_FALSE(IsValidStationName(bad)) << bad;
}

}  // namespace
}  // namespace kx
