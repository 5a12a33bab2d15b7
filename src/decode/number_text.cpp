#include "decode/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

namespace kx {

std::string DefaultNumberText(double value, const std::string& decimalSeparator) {
    if (value == 0) value = 0;  // no "-0"
    char text[40];
    std::snprintf(text, sizeof text, "%.15G", value);
    std::string result = text;
    if (decimalSeparator != ".") {
        if (const auto dot = result.find('.'); dot != std::string::npos) {
            result.replace(dot, 1, decimalSeparator);
        }
    }
    return result;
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
