/*
 * Parses JSON by recursive descent over a byte position, telling a JsonHandler each part in text
 * order. Parser throws JsonError with the position at the first problem; ReadJsonEvents catches it
 * and turns it into "at byte N: reason". ReadJson plugs in ValueMaker, which rebuilds the value
 * tree from these events using a stack of open arrays and objects. Depth grows by one at each
 * array or object and is bounded by kJsonMaxDepth. For each depth, a reused list of names catches
 * duplicate member names. Strings are decoded into one reused buffer that the handler may take
 * over.
 */
#include "util/json_reader.h"

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

namespace kx {

const std::string* JsonValue::AsNumberText() const {
    // A number keeps its text exactly as written, so "0.1" or "1e400" is neither rounded nor
    // overflowed here.
    const auto* number = std::get_if<Number>(&value_);
    return number ? &number->text : nullptr;
}

const std::string* JsonValue::AsString() const {
    return std::get_if<std::string>(&value_);
}

// Members are searched in order. For an object read by ReadJson the names are distinct, so the
// first match is the only one.
const JsonValue* JsonValue::Member(std::string_view name) const {
    const Object* object = AsObject();
    if (!object) return nullptr;
    for (const auto& [key, value] : *object) {
        if (key == name) return &value;
    }
    return nullptr;
}

namespace {

// Thrown only by Parser and caught only in ReadJsonEvents; `at` is pos_ when the problem was
// noticed.
struct JsonError {
    std::size_t at;
    const char* reason;
};

class Parser {
public:
    Parser(std::string_view text, JsonHandler& handler) : text_(text), handler_(handler) {}

    // Blanks may surround the value. An empty or all-blank text fails in Value with "the text ends
    // where a value should be".
    void Document() {
        SkipBlanks();
        Value(0);
        SkipBlanks();
        // For example, "1 2" fails here at byte 2.
        if (pos_ != text_.size()) Fail("text after the value");
    }

private:
    [[noreturn]] void Fail(const char* reason) const { throw JsonError{pos_, reason}; }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // At the end Peek gives '\0', which matches none of the characters the callers test for, so a
    // truncated text fails at the next expected character.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    // Only these four JSON blanks are skipped; a form feed or a non-breaking space is an error.
    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++pos_;
    }

    void Expect(std::string_view word) {
        // substr stops at the end of the text, so a truncated "tru" fails too; "truex" passes here
        // and fails on what follows.
        if (text_.substr(pos_, word.size()) != word) Fail("not a JSON value");
        pos_ += word.size();
    }

    // `depth` counts the arrays and objects around the value: the top level is 0, and the first
    // object's members are at 1.
    void Value(int depth) {
        if (AtEnd()) Fail("the text ends where a value should be");
        switch (Peek()) {
            case '{': Object(depth + 1); return;
            case '[': Array(depth + 1); return;
            case '"':
                // stringValue_ is reused for every string value; the handler may move it out,
                // because String clears it before each use.
                String(stringValue_);
                handler_.OnString(stringValue_);
                return;
            case 't':
                Expect("true");
                handler_.OnBool(true);
                return;
            case 'f':
                Expect("false");
                handler_.OnBool(false);
                return;
            case 'n':
                Expect("null");
                handler_.OnNull();
                return;
            // Anything else is tried as a number, so a stray letter fails in Number with "not a
            // JSON value".
            default: handler_.OnNumber(Number());
        }
    }

    void Object(int depth) {
        // With kJsonMaxDepth 64, 64 nested containers are read and the 65th fails. This also keeps
        // the index into names_ (65 entries) in range.
        if (depth > kJsonMaxDepth) Fail("nested too deep");
        ++pos_;
        handler_.OnStartObject();
        // The names of the object's members so far, kept from one object to the next.
        std::vector<std::string>& names = names_[static_cast<std::size_t>(depth)];
        // Sibling objects at one depth share this list, so it is cleared. Nested objects use depth
        // + 1 and leave it alone.
        names.clear();
        SkipBlanks();
        if (Peek() == '}') {
            ++pos_;
            handler_.OnEndObject();
            return;
        }
        for (;;) {
            SkipBlanks();
            if (Peek() != '"') Fail("a member name must be a string");
            // Each new name is compared with every earlier one, so the check grows quadratically
            // with the member count.
            std::string& name = names.emplace_back();
            String(name);
            for (std::size_t i = 0; i + 1 < names.size(); ++i) {
                if (names[i] == name) Fail("a member name given twice");
            }
            SkipBlanks();
            if (Peek() != ':') Fail("\":\" expected after a member name");
            ++pos_;
            SkipBlanks();
            handler_.OnMemberName(name);
            Value(depth);
            SkipBlanks();
            // After a comma the loop expects a name, so a trailing comma as in {"a":1,} fails with
            // "a member name must be a string".
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == '}') {
                ++pos_;
                handler_.OnEndObject();
                return;
            }
            Fail("\",\" or \"}\" expected in an object");
        }
    }

    // Arrays count towards the same depth limit as objects but keep no names.
    void Array(int depth) {
        if (depth > kJsonMaxDepth) Fail("nested too deep");
        ++pos_;
        handler_.OnStartArray();
        SkipBlanks();
        if (Peek() == ']') {
            ++pos_;
            handler_.OnEndArray();
            return;
        }
        for (;;) {
            SkipBlanks();
            Value(depth);
            SkipBlanks();
            // After a comma Value runs, so [1,] reaches Number on "]" and fails with "not a JSON
            // value".
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == ']') {
                ++pos_;
                handler_.OnEndArray();
                return;
            }
            Fail("\",\" or \"]\" expected in an array");
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    std::string_view Number() {
        // Example: for "-0.5e+3", the minus, then "0", then ".5", then "e+3" are consumed and the
        // whole text is returned. In "01", only "0" is taken and the "1" fails in the caller. "-",
        // ".5" and "1." fail here.
        const std::size_t start = pos_;
        if (Peek() == '-') ++pos_;
        if (Peek() == '0') {
            ++pos_;
        } else if (IsDigit(Peek())) {
            while (IsDigit(Peek())) ++pos_;
        } else {
            Fail("not a JSON value");
        }
        if (Peek() == '.') {
            ++pos_;
            if (!IsDigit(Peek())) Fail("a digit must follow the decimal point");
            while (IsDigit(Peek())) ++pos_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (!IsDigit(Peek())) Fail("a digit must follow the exponent's sign");
            while (IsDigit(Peek())) ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::uint32_t FourHexDigits() {
        // The length is checked before reading, so the four digits never run past the end; pos_ is
        // never past the size, so the subtraction cannot wrap.
        if (text_.size() - pos_ < 4) Fail("a string ends inside an escape");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexValue(text_[pos_++]);
            if (digit < 0) Fail("\\u needs four hexadecimal digits");
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return value;
    }

    // Encodes a code point of at most U+10FFFF, as Escape produces. For example, U+00E9 becomes
    // 0xC3 0xA9.
    static void AppendUtf8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // One escape after the backslash.
    void Escape(std::string& out) {
        if (AtEnd()) Fail("a string ends inside an escape");
        const char c = text_[pos_++];
        switch (c) {
            case '"': out += '"'; return;
            case '\\': out += '\\'; return;
            case '/': out += '/'; return;
            case 'b': out += '\b'; return;
            case 'f': out += '\f'; return;
            case 'n': out += '\n'; return;
            case 'r': out += '\r'; return;
            case 't': out += '\t'; return;
            case 'u': break;
            // The position steps back so that the error points at the letter after the backslash.
            default: --pos_; Fail("an escape that JSON does not have");
        }
        std::uint32_t code = FourHexDigits();
        // A lone low surrogate is refused rather than encoded as invalid UTF-8.
        if (code >= 0xDC00 && code <= 0xDFFF) Fail("a low surrogate without a high one");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") Fail("a high surrogate without a low one");
            pos_ += 2;
            const std::uint32_t low = FourHexDigits();
            if (low < 0xDC00 || low > 0xDFFF) Fail("a high surrogate without a low one");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
    }

    // One UTF-8 sequence of two to four bytes, checked (no overlong forms, no surrogates,
    // nothing beyond U+10FFFF).
    void Utf8Sequence(std::string& out) {
        const auto lead = static_cast<unsigned char>(text_[pos_]);
        int length = 0;
        std::uint32_t code = 0;
        // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5
        // up would exceed U+10FFFF, so they fail, as do stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            Fail("not UTF-8");
        }
        // The length is checked before any continuation byte is read, so a sequence cut off by the
        // end of the text fails.
        if (text_.size() - pos_ < static_cast<std::size_t>(length)) Fail("not UTF-8");
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text_[pos_ + static_cast<std::size_t>(i)]);
            if ((next & 0xC0) != 0x80) Fail("not UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        // Example: E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to
        // 0xD800, a surrogate.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            Fail("not UTF-8");
        }
        // Once checked, the bytes are copied as they are, not re-encoded.
        out.append(text_.substr(pos_, static_cast<std::size_t>(length)));
        pos_ += static_cast<std::size_t>(length);
    }

    // Reads a string into `out`.
    void String(std::string& out) {
        ++pos_;  // the opening quote
        out.clear();
        for (;;) {
            if (AtEnd()) Fail("a string is not closed");
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return;
            }
            // Raw tabs and newlines must be escaped inside a string.
            if (c < 0x20) Fail("a control character inside a string");
            if (c == '\\') {
                ++pos_;
                Escape(out);
            } else if (c < 0x80) {
                // The plain characters up to the next one that needs a look, at once.
                std::size_t end = pos_ + 1;
                while (end < text_.size()) {
                    const auto next = static_cast<unsigned char>(text_[end]);
                    if (next == '"' || next == '\\' || next < 0x20 || next >= 0x80) break;
                    ++end;
                }
                out.append(text_.substr(pos_, end - pos_));
                pos_ = end;
            } else {
                Utf8Sequence(out);
            }
        }
    }

    // The text is not owned and must outlive the parser.
    std::string_view text_;
    std::size_t pos_ = 0;
    JsonHandler& handler_;
    std::string stringValue_;  // the string value being read
    // The member names of the objects being read, by depth.
    std::array<std::vector<std::string>, kJsonMaxDepth + 1> names_;
};

// Makes the whole value of the parts told.
class ValueMaker final : public JsonHandler {
public:
    JsonValue Made() { return std::move(made_); }

    void OnNull() override { Put(); }
    void OnBool(bool value) override { Put(value); }
    void OnNumber(std::string_view text) override { Put(JsonValue::Number{std::string(text)}); }
    // The decoded string is moved out of the parser's buffer rather than copied.
    void OnString(std::string& text) override { Put(std::move(text)); }
    void OnStartObject() override { open_.push_back({JsonValue(JsonValue::Object()), {}}); }
    // The name is kept until the value arrives, and Put then moves it into the member.
    void OnMemberName(std::string_view name) override { open_.back().name = name; }
    void OnEndObject() override { Close(); }
    void OnStartArray() override { open_.push_back({JsonValue(JsonValue::Array()), {}}); }
    void OnEndArray() override { Close(); }

private:
    // An object or array being made, and the name of the member whose value comes next.
    struct Open {
        JsonValue value;
        std::string name;
    };

    // Puts the value made of `parts` where it belongs: into the object or array open, or as
    // the whole value.
    template <typename... Parts>
    void Put(Parts&&... parts) {
        // No open container means this is the whole value: a scalar, or the outermost array or
        // object once it is closed.
        if (open_.empty()) {
            made_ = JsonValue(std::forward<Parts>(parts)...);
        } else if (JsonValue::Array* items = open_.back().value.AsArray()) {
            items->emplace_back(std::forward<Parts>(parts)...);
        } else {
            open_.back().value.AsObject()->emplace_back(
                std::piecewise_construct, std::forward_as_tuple(std::move(open_.back().name)),
                std::forward_as_tuple(std::forward<Parts>(parts)...));
        }
    }

    // A finished container is popped and put into its parent like any scalar, so the tree is built
    // from the inside out.
    void Close() {
        JsonValue value = std::move(open_.back().value);
        open_.pop_back();
        Put(std::move(value));
    }

    std::vector<Open> open_;
    JsonValue made_;
};

}  // namespace

std::string ReadJsonEvents(std::string_view text, JsonHandler& handler) {
    try {
        Parser(text, handler).Document();
        return {};
    } catch (const JsonError& error) {
        // For example, an unclosed escape noticed at byte 17 gives "at byte 17: a string ends
        // inside an escape".
        return "at byte " + std::to_string(error.at) + ": " + error.reason;
    }
}

JsonResult ReadJson(std::string_view text) {
    ValueMaker maker;
    std::string error = ReadJsonEvents(text, maker);
    // On an error, the partial tree in the maker is dropped and no value is returned.
    if (!error.empty()) return {std::nullopt, std::move(error)};
    return {maker.Made(), {}};
}

}  // namespace kx
