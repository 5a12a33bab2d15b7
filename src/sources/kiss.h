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

// Undoes KISS escaping in two passes over the whole text: first every FESC TFEND becomes
// FEND, then every FESC TFESC becomes FESC. A FESC before any other byte stays as it is.
std::string UnescapeKiss(std::string_view escaped);
// The same into `out`, whose room is reused.
void UnescapeKiss(std::string_view escaped, std::string& out);

// How many FEND bytes `bytes` holds.
long CountFends(std::string_view bytes);

}  // namespace kx
