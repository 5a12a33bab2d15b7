#include "decode/clock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kx {

namespace {

struct CivilTime {
    std::int64_t year;
    unsigned month, day, hour, minute, second;
};

struct CivilDate {
    std::int64_t year;
    unsigned month, day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
CivilDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

// The date of the last time written on this thread: the frames of a file share their date for
// hours, so most times need only their time of day worked out.
struct LastDay {
    std::int64_t days = std::numeric_limits<std::int64_t>::min();
    CivilDate date{};
};
thread_local LastDay lastDay;

CivilTime CivilFromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    LastDay& last = lastDay;
    if (days != last.days) {
        last.days = days;
        last.date = CivilFromDays(days);
    }
    return {last.date.year,
            last.date.month,
            last.date.day,
            static_cast<unsigned>(rest / 3600),
            static_cast<unsigned>(rest / 60 % 60),
            static_cast<unsigned>(rest % 60)};
}

// Writes v into out[0..width-1] as zero-padded decimal digits.
void PutDigits(char* out, unsigned v, int width) {
    for (int k = width - 1; k >= 0; --k) {
        out[k] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

// "YYYY-MM-DD hh:mm:ss" into `text`. Written digit by digit into the room `text` has: the
// readers format one text per frame.
void AssignDateTimeText(const CivilTime& t, std::string& text) {
    if (t.year < 0 || t.year > 9999) {
        char wide[40];
        std::snprintf(wide, sizeof wide, "%04lld-%02u-%02u %02u:%02u:%02u",
                      static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
        text.assign(wide);
        return;
    }
    text.assign("0000-00-00 00:00:00");
    PutDigits(&text[0], static_cast<unsigned>(t.year), 4);
    PutDigits(&text[5], t.month, 2);
    PutDigits(&text[8], t.day, 2);
    PutDigits(&text[11], t.hour, 2);
    PutDigits(&text[14], t.minute, 2);
    PutDigits(&text[17], t.second, 2);
}

// 0100-01-01 00:00:00 and 9999-12-31 23:59:59 as seconds since 1970.
constexpr double kFirstWritableSecond = -59011459200.0;
constexpr double kLastWritableSecond = 253402300799.0;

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

UtcMillis UtcNow() {
    const auto now = std::chrono::system_clock::now();
    return {std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()};
}

std::string ReceptionTimestampText(UtcMillis now) {
    std::int64_t seconds = now.millisSinceEpoch / 1000;
    std::int64_t millis = now.millisSinceEpoch % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::string text;
    AssignDateTimeText(CivilFromSeconds(seconds), text);
    text += ".000";
    PutDigits(&text[text.size() - 3], static_cast<unsigned>(millis), 3);
    return text;
}

std::string ReceptionTimestampText() {
    return ReceptionTimestampText(UtcNow());
}

std::string FormatUnixSeconds(double seconds) {
    std::string text;
    FormatUnixSeconds(seconds, text);
    return text;
}

void FormatUnixSeconds(double seconds, std::string& text) {
    const double whole = std::trunc(seconds);
    if (!std::isfinite(seconds) || whole < kFirstWritableSecond || whole > kLastWritableSecond) {
        text.clear();
        return;
    }
    AssignDateTimeText(CivilFromSeconds(static_cast<std::int64_t>(whole)), text);
}

namespace {

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, year 0 or later (Howard Hinnant's
// algorithm; one text is read per frame, so this is kept to plain arithmetic).
std::int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * std::int64_t{146097} + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

namespace {

// The days since 1970 (negative before) of the date "YYYY-MM-DD" that `text` begins with.
std::optional<std::int64_t> DaysOfDateText(std::string_view text) {
    const int year = DigitsAt(text, 0, 4), month = DigitsAt(text, 5, 2), day = DigitsAt(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

// The last date read on this thread: the frames of a file share their date for hours, so most
// texts need only their time of day read.
struct LastDate {
    std::array<char, 10> text{};
    std::optional<std::int64_t> days;
};
thread_local LastDate lastDate;

}  // namespace

std::optional<std::int64_t> TimeTextUnixMillis(std::string_view text) {
    if ((text.size() == 23 || text.size() == 27) && text.ends_with(" UTC")) text.remove_suffix(4);
    if (text.size() != 19 && text.size() != 23) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    LastDate& last = lastDate;
    if (!std::equal(last.text.begin(), last.text.end(), text.begin())) {
        std::copy_n(text.begin(), last.text.size(), last.text.begin());
        last.days = DaysOfDateText(text);
    }
    const int hour = DigitsAt(text, 11, 2), minute = DigitsAt(text, 14, 2);
    const int second = DigitsAt(text, 17, 2);
    int millis = 0;
    if (text.size() == 23) {
        if (text[19] != '.') return std::nullopt;
        millis = DigitsAt(text, 20, 3);
    }
    if (!last.days || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || millis < 0) {
        return std::nullopt;
    }
    const std::int64_t seconds = *last.days * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * 1000 + millis;
}

double TimeTextUnixSeconds(std::string_view text) {
    const std::optional<std::int64_t> millis = TimeTextUnixMillis(text);
    if (!millis) return std::nan("");
    // Whole seconds plus the fraction, both exact: the same double for the same text always.
    std::int64_t seconds = *millis / 1000;
    std::int64_t rest = *millis % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    return static_cast<double>(seconds) + static_cast<double>(rest) / 1000.0;
}

ReceptionTextForm FormOfReceptionText(std::string_view text) {
    return {.millis = text.size() > 19 && text[19] == '.',
            .utcSuffix = text.ends_with(" UTC"),
            .tSeparator = text.size() > 10 && text[10] == 'T'};
}

std::string ReceptionTextInForm(std::int64_t millisSinceEpoch, ReceptionTextForm form) {
    std::string text = ReceptionTimestampText(UtcMillis{millisSinceEpoch});
    if (!form.millis) text.resize(19);
    if (form.tSeparator) text[10] = 'T';
    if (form.utcSuffix) text += " UTC";
    return text;
}

}  // namespace kx
