#include "decode/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kx {

void AppendDefaultNumberText(std::string& out, double value, const std::string& decimalSeparator) {
    // The text of "%.15G" without printf's cost: the exports write 52 numbers per record.
    char text[40];
    if (std::trunc(value) == value && std::fabs(value) < 1e15) {
        // Whole numbers below 1E+15 are written as plain integers, "-0" as "0".
        const char* end =
            std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value)).ptr;
        out.append(text, static_cast<std::size_t>(end - text));
        return;
    }
    // to_chars with a precision is defined as printf's "%.*g".
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
    for (char* c = text; c != end; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');  // 1e-05 -> 1E-05
    }
    const std::string_view digits(text, static_cast<std::size_t>(end - text));
    const auto dot = digits.find('.');
    if (dot == std::string_view::npos) {
        out.append(digits);
        return;
    }
    out.append(digits.substr(0, dot));
    out.append(decimalSeparator);
    out.append(digits.substr(dot + 1));
}

std::string DefaultNumberText(double value, const std::string& decimalSeparator) {
    std::string text;
    AppendDefaultNumberText(text, value, decimalSeparator);
    return text;
}

std::string DefaultNumberText(double value) {
    return DefaultNumberText(value, UserDecimalSeparator());
}

const std::string& UserDecimalSeparator() {
    static const std::string separator = [] {
        std::string result = ".";
        // newlocale reads LC_ALL, LC_NUMERIC and LANG without touching the global locale.
        if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
            if (const char* radix = nl_langinfo_l(RADIXCHAR, loc); radix && *radix) {
                result = radix;
            }
            freelocale(loc);
        }
        return result;
    }();
    return separator;
}

}  // namespace kx
