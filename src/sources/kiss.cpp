#include "sources/kiss.h"

namespace kx {

namespace {

std::string ReplacePairs(std::string_view text, char second, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kFesc && i + 1 < text.size() && text[i + 1] == second) {
            out.push_back(replacement);
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

std::string UnescapeKiss(std::string_view escaped) {
    if (escaped.find(kFesc) == std::string_view::npos) return std::string(escaped);
    return ReplacePairs(ReplacePairs(escaped, kTfend, kFend), kTfesc, kFesc);
}

}  // namespace kx
