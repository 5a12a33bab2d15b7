#pragma once
// A field of the ";"-separated exports as spreadsheets and CSV readers expect it.

#include <string>
#include <string_view>

namespace kx {

// Whether `field` is written as it is: no ";", double quote, CR or LF, and plain ASCII (every
// field the decoder makes, such as a reception time).
inline bool IsPlainCsvField(std::string_view field) {
    for (const char c : field) {
        if (c == ';' || c == '"' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Appends `field`: as it is when it holds no ";", double quote, CR or LF and is UTF-8;
// otherwise within double quotes, a double quote inside written twice, and, when it is not
// UTF-8, each byte read as Latin-1, as the track files convert texts from the input.
void AppendCsvField(std::string& text, std::string_view field);

}  // namespace kx
