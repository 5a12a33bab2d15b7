#pragma once
// Plain ASCII checks of the words and lines that users write in settings files and options.

#include <string_view>

namespace kx {

// `c` in lower case when it is an ASCII letter, else as it is.
inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` without the blanks and tabs around it, nor a CR at its end (a line of a CR LF file).
std::string_view TrimBlanks(std::string_view text);

// Whether `a` and `b` are equal when the case of ASCII letters is ignored.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// Whether `text` is one word of printable ASCII, without blanks or control characters: a
// token or callsign sent in a header or a form then cannot change the request.
bool IsPrintableAsciiWord(std::string_view text);

}  // namespace kx
