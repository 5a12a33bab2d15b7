#pragma once
// The order of the self-sorting lists: ascending, case ignored.

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kx {

inline bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace kx
