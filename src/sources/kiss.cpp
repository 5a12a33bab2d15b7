#include "sources/kiss.h"

#include <algorithm>
#include <cstring>

namespace kx {

void UnescapeKiss(std::string_view escaped, std::string& out) {
    out.clear();
    // One pass gives what the two do: the first pass turns a pair into FEND, which starts no
    // pair of the second, so the second finds exactly the FESC TFESC pairs the first left.
    std::size_t copied = 0;
    for (std::size_t fesc = escaped.find(kFesc); fesc != std::string_view::npos;
         fesc = escaped.find(kFesc, fesc + 1)) {
        if (fesc + 1 == escaped.size()) break;
        const char next = escaped[fesc + 1];
        if (next != kTfend && next != kTfesc) continue;
        out.append(escaped.substr(copied, fesc - copied));
        out.push_back(next == kTfend ? kFend : kFesc);
        copied = fesc + 2;
        ++fesc;  // the search goes on after the pair
    }
    out.append(escaped.substr(copied));
}

std::string UnescapeKiss(std::string_view escaped) {
    std::string out;
    UnescapeKiss(escaped, out);
    return out;
}

long CountFends(std::string_view bytes) {
    // Sixteen bytes at a time: each lane of `counts` counts the FENDs at its position, and
    // a lane's byte holds up to 255 of them before the lanes are added up.
    typedef unsigned char Lanes __attribute__((vector_size(16)));
    constexpr std::size_t kWidth = sizeof(Lanes);
    constexpr std::size_t kMostSteps = 255;
    const Lanes fends = Lanes{} + static_cast<unsigned char>(kFend);
    long count = 0;
    std::size_t i = 0;
    while (i + kWidth <= bytes.size()) {
        const std::size_t stop = std::min(bytes.size() - kWidth + 1, i + kMostSteps * kWidth);
        Lanes counts{};
        for (; i < stop; i += kWidth) {
            Lanes lanes;
            std::memcpy(&lanes, bytes.data() + i, kWidth);
            counts -= reinterpret_cast<Lanes>(lanes == fends);  // a FEND's lane is all ones
        }
        for (std::size_t k = 0; k < kWidth; ++k) count += counts[k];
    }
    for (; i < bytes.size(); ++i) count += bytes[i] == kFend ? 1 : 0;
    return count;
}

}  // namespace kx
