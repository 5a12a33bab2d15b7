#include "sources/kiss.h"

namespace kx {

namespace {

std::string ReplacePairs(std::string_view text, char second, char replacement) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t fesc = text.find(kFesc); fesc != std::string_view::npos;
         fesc = text.find(kFesc, fesc + 1)) {
        if (fesc + 1 < text.size() && text[fesc + 1] == second) {
            out.append(text.substr(copied, fesc - copied));
            out.push_back(replacement);
            copied = fesc + 2;
            ++fesc;  // the search goes on after the pair
        }
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace

std::string UnescapeKiss(std::string_view escaped) {
    if (escaped.find(kFesc) == std::string_view::npos) return std::string(escaped);
    std::string once = ReplacePairs(escaped, kTfend, kFend);
    if (once.find(kFesc) == std::string::npos) return once;
    return ReplacePairs(once, kTfesc, kFesc);
}

}  // namespace kx
