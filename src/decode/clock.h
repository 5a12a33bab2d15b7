#pragma once
// The reception clock and the text forms of reception and on-board times.

#include <cstdint>
#include <string>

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

}  // namespace kx
