#include "sources/kiss.h"

#include <cstdint>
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
    // Eight bytes at a time: a byte equal to FEND becomes zero after the XOR, the expression
    // below sets the top bit of exactly the zero bytes, and the multiplication adds those bits
    // up in the top byte (without a popcount instruction, which not every x86-64 has).
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t kFends = kOnes * static_cast<unsigned char>(kFend);
    long count = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        const std::uint64_t x = word ^ kFends;
        const std::uint64_t zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
        count += static_cast<long>(((zeros >> 7) * kOnes) >> 56);
    }
    for (; i < bytes.size(); ++i) count += bytes[i] == kFend ? 1 : 0;
    return count;
}

}  // namespace kx
