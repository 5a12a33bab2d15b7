// HexTextToNumber over any text: it must never crash or overflow, and the "0x" and "&H"
// prefixes must not change the value of the digits after them.

#include <array>
#include <string_view>

#include "decode/field_readers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string digits(kx::fuzz::AsText(data, size));
    const std::int32_t value = kx::HexTextToNumber(digits);
    const std::string_view start = std::string_view(digits).substr(0, 2);
    for (const char* prefix : std::array{"0x", "0X", "&H", "&h"}) {
        if (start == prefix) return 0;  // the digits carry a prefix of their own
    }
    for (const char* prefix : std::array{"0x", "0X", "&H", "&h"}) {
        if (kx::HexTextToNumber(prefix + digits) != value) __builtin_trap();
    }
    return 0;
}
