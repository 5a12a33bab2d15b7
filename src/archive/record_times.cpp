#include "archive/record_times.h"

#include <chrono>

namespace kx {

namespace {

// The number written by the `count` digits at `pos`, or -1.
int DigitsAt(std::string_view text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> ReceptionUnixMillis(std::string_view text) {
    if (text.size() == 27 && text.ends_with(" UTC")) text.remove_suffix(4);
    if (text.size() != 19 && text.size() != 23) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int year = DigitsAt(text, 0, 4), month = DigitsAt(text, 5, 2), day = DigitsAt(text, 8, 2);
    const int hour = DigitsAt(text, 11, 2), minute = DigitsAt(text, 14, 2);
    const int second = DigitsAt(text, 17, 2);
    int millis = 0;
    if (text.size() == 23) {
        if (text[19] != '.') return std::nullopt;
        millis = DigitsAt(text, 20, 3);
    }
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || millis < 0) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year),
                              std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) return std::nullopt;
    const auto moment =
        sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millis);
    return duration_cast<milliseconds>(moment.time_since_epoch()).count();
}

std::optional<std::int64_t> OnBoardUnixSeconds(std::string_view frame) {
    constexpr std::size_t kOnBoardTimeIndex = 8;  // frame byte 9
    if (frame.size() < kOnBoardTimeIndex + 4) return std::nullopt;
    std::int64_t seconds = 0;
    for (std::size_t k = kOnBoardTimeIndex; k < kOnBoardTimeIndex + 4; ++k) {
        seconds = (seconds << 8) | static_cast<unsigned char>(frame[k]);
    }
    return seconds;
}

}  // namespace kx
