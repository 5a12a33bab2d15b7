/*
 * Writes one field of a ";"-separated export. It quotes the field only when it holds a separator,
 * quote or line break, and re-encodes bytes as Latin-1 to UTF-8 when the field is not valid UTF-8.
 */
#include "util/csv_field.h"

#include "util/utf8_text.h"

namespace kx {

void AppendCsvField(std::string& text, std::string_view field) {
    // Plain ASCII fields take the fast path.
    if (IsPlainCsvField(field)) {
        text += field;
        return;
    }
    // A UTF-8 field with no special characters is still written unquoted, even though it failed
    // the plain-ASCII test.
    const bool quoted = field.find_first_of(";\"\r\n") != std::string_view::npos;
    const bool utf8 = IsValidUtf8(field);
    if (quoted) text += '"';
    for (const char c : field) {
        // An inner quote is written twice: a"b becomes "a""b".
        if (c == '"') text += '"';
        if (utf8) {
            text += c;
        } else {
            AppendLatin1AsUtf8(text, static_cast<unsigned char>(c));
        }
    }
    if (quoted) text += '"';
}

}  // namespace kx
