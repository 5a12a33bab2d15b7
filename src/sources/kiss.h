#pragma once
// KISS framing constants and unescaping.

#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

inline constexpr char kFend = '\xC0';
inline constexpr char kFesc = '\xDB';
inline constexpr char kTfend = '\xDC';
inline constexpr char kTfesc = '\xDD';

// Whether a frame's command byte makes it a data frame: its low four bits are 0 (the high
// four name the TNC's port). The other commands (0x09 a timestamp in a log, TXDELAY and the
// rest from a TNC) carry no received frame.
inline bool IsKissDataFrame(char commandByte) {
    return (static_cast<unsigned char>(commandByte) & 0x0F) == 0;
}

// Undoes KISS escaping in two passes over the whole text: first every FESC TFEND becomes
// FEND, then every FESC TFESC becomes FESC. A FESC before any other byte stays as it is.
std::string UnescapeKiss(std::string_view escaped);
// The same into `out`, whose room is reused.
void UnescapeKiss(std::string_view escaped, std::string& out);

// How many FEND bytes `bytes` holds.
long CountFends(std::string_view bytes);

}  // namespace kx
