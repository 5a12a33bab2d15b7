// SatNOGS DB's pages over any bytes: the JSON reader and the page reader must never crash, a
// value they take is the whole text, every text they keep is UTF-8, and a frame taken has an
// export's time and no line break. The same bytes as a Link header must not crash either.

#include <string>
#include <vector>

#include "archive/satnogs_db_client.h"
#include "decode/clock.h"
#include "fuzz_support.h"
#include "util/json_reader.h"

namespace {

// Whether every string in `value` (names too) is UTF-8; the reader decodes escapes into it.
bool AllTextsAreUtf8(const kx::JsonValue& value) {
    const auto utf8 = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (c >= 0x80 && c < 0xC2) return false;
            if (i + length > text.size()) return false;
            for (std::size_t k = 1; k < length; ++k) {
                if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
            }
            i += length;
        }
        return true;
    };
    if (const std::string* text = value.AsString()) return utf8(*text);
    if (const auto* items = value.AsArray()) {
        for (const auto& item : *items) {
            if (!AllTextsAreUtf8(item)) return false;
        }
    }
    if (const auto* members = value.AsObject()) {
        for (const auto& [name, member] : *members) {
            if (!utf8(name) || !AllTextsAreUtf8(member)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kx::fuzz::AsText(data, size);
    const kx::JsonResult json = kx::ReadJson(text);
    if (json.value.has_value() == !json.error.empty()) __builtin_trap();
    if (json.value) {
        if (!AllTextsAreUtf8(*json.value)) __builtin_trap();
        // Nothing may follow the value.
        if (kx::ReadJson(std::string(text) + "x").value) __builtin_trap();
    }

    std::vector<kx::SatnogsDbFrame> frames;
    std::string next;
    const std::string error = kx::ReadSatnogsDbPage(text, text, frames, next);
    if (!error.empty() && json.value && json.value->AsArray() && json.value->AsArray()->empty())
        __builtin_trap();  // an empty list is a last page
    for (const kx::SatnogsDbFrame& frame : frames) {
        if (frame.time.size() != 19 || !kx::TimeTextUnixMillis(frame.time)) __builtin_trap();
        if (frame.hex.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    }
    (void)kx::NextPageFromLink(text);
    return 0;
}
