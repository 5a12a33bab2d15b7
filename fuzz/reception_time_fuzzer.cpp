// The reception-time parser behind rx_unix_ms and the InfluxDB point times, over any text: it
// must never crash or read outside the text, every form of one time must give the same
// number, and a time it accepts must read back the same from the text the program writes.

#include <string>

#include "decode/clock.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kx::fuzz::AsText(data, size);
    const auto millis = kx::TimeTextUnixMillis(text);
    if (!millis) return 0;

    // The same time with a "T" for the blank, and with " UTC" after it where it has none (as a KISS
    // log writes it).
    std::string other(text.substr(0, text.size() >= 27 ? 23 : text.size()));
    if (other.size() > 10) other[10] = other[10] == ' ' ? 'T' : ' ';
    if (kx::TimeTextUnixMillis(other) != millis) __builtin_trap();
    if ((other.size() == 19 || other.size() == 23) && !other.ends_with(" UTC") &&
        kx::TimeTextUnixMillis(other + " UTC") != millis) {
        __builtin_trap();
    }

    const std::string written = kx::ReceptionTimestampText(kx::UtcMillis{*millis});
    if (!written.empty() && kx::TimeTextUnixMillis(written) != millis) __builtin_trap();
    return 0;
}
