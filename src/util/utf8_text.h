#pragma once
// UTF-8 for the texts the program writes: texts from frames and files may hold any bytes.

#include <string>
#include <string_view>

namespace kx {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or points past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// `byte` read as Latin-1 (one byte per character), appended in UTF-8.
void AppendLatin1AsUtf8(std::string& text, unsigned char byte);

}  // namespace kx
