#pragma once
// The reception clock and the text forms of reception and on-board times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// A moment on the UTC clock, to the millisecond.
struct UtcMillis {
    std::int64_t millisSinceEpoch = 0;
};

// One reading of the system's UTC clock.
UtcMillis UtcNow();

// "yyyy-MM-dd HH:nn:ss.mmm", 23 characters, in UTC; date, time and milliseconds all come
// from the one reading given.
std::string ReceptionTimestampText(UtcMillis now);
std::string ReceptionTimestampText();

// "YYYY-MM-DD hh:mm:ss", 19 characters, for `seconds` after 1970-01-01 00:00:00 (a fraction
// is cut off). Years 100 to 9999 can be written; anything else (or NaN) gives "".
std::string FormatUnixSeconds(double seconds);
// The same into `text`, whose room is reused.
void FormatUnixSeconds(double seconds, std::string& text);

// Milliseconds since 1970-01-01 00:00:00 UTC of a time text in one of the forms the sources
// and the decoder write: "YYYY-MM-DD hh:mm:ss" (on-board times, SatNOGS lines, binary
// timestamp frames), optionally followed by ".mmm" (live reception) and then optionally by
// " UTC" (KISS logs); a "T" may stand for the blank. Nothing for any other text, such as the
// empty reception time of a file without timestamp frames. The chart, the databases' time
// columns and InfluxDB all read times through this one function.
std::optional<std::int64_t> TimeTextUnixMillis(std::string_view text);
// The same in seconds (with the milliseconds as a fraction), NaN for any other text.
double TimeTextUnixSeconds(std::string_view text);

// Which of those forms a reception time text has (seconds only or with milliseconds, " UTC"
// after it, "T" for the blank), so that a time read from it can be written back the same way.
struct ReceptionTextForm {
    bool millis = true;
    bool utcSuffix = false;
    bool tSeparator = false;
};
ReceptionTextForm FormOfReceptionText(std::string_view rxTimestamp);
// `millisSinceEpoch` in `form`: TimeTextUnixMillis of the result gives it back (the
// milliseconds are dropped in the form without them).
std::string ReceptionTextInForm(std::int64_t millisSinceEpoch, ReceptionTextForm form);

}  // namespace kx
