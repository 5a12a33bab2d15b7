// The checks of --influx and --station over any text: they must never crash, a URL they take
// is sent with millisecond precision and holds no blank or control character, a URL shown in
// a message never shows what may be a password, and a station they take is UTF-8 without
// control characters or backslashes.

#include <string>

#include "archive/influx_line.h"
#include "archive/influx_sender.h"
#include "fuzz_support.h"

namespace {

bool HasControlOrBlank(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(kx::fuzz::AsText(data, size));

    if (const auto url = kx::InfluxWriteUrl(text)) {
        // The precision asked for is ms, written as such unless the user percent-encoded it;
        // no fragment, after which it would not reach the server.
        if (HasControlOrBlank(*url) || url->find('#') != std::string::npos ||
            (url->find("precision=ms") == std::string::npos &&
             text.find('%') == std::string::npos)) {
            __builtin_trap();
        }
        if (!url->starts_with(text)) __builtin_trap();  // only added to, never changed
    }

    // No query and no "user:password@" before the host.
    const std::string shown = kx::UrlForMessages(text);
    if (shown.find('?') != std::string::npos) __builtin_trap();
    const auto scheme = shown.find("://");
    const std::size_t host = scheme == std::string::npos ? 0 : scheme + 3;
    const auto at = shown.find('@', host);
    if (at != std::string::npos && at < shown.find('/', host)) __builtin_trap();

    if (kx::IsValidStationName(text)) {
        if (text.empty() || !kx::IsValidUtf8(text) || text.find('\\') != std::string::npos)
            __builtin_trap();
        for (const char c : text) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
        }
    }
    return 0;
}
