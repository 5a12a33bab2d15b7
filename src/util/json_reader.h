#pragma once
// A small, strict JSON reader (RFC 8259) for the answers of web services: the whole text is
// one value, with nothing but blanks around it; strings must be valid UTF-8, escapes and
// numbers exactly as the grammar has them; nesting is limited so that a hostile answer cannot
// exhaust the stack. Anything else is refused with the place and the reason. ReadJson makes
// the whole value; ReadJsonEvents tells a handler each part as it is read, for a reader that
// keeps only a few of many values (a page of frames).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kx {

class JsonValue {
public:
    struct Null {};
    struct Number {
        std::string text;
    };
    using Array = std::vector<JsonValue>;
    // Members in the order of the text; a name given twice is refused when read.
    using Object = std::vector<std::pair<std::string, JsonValue>>;

    JsonValue() = default;
    explicit JsonValue(bool value) : value_(value) {}
    explicit JsonValue(Number value) : value_(std::move(value)) {}
    explicit JsonValue(std::string value) : value_(std::move(value)) {}
    explicit JsonValue(Array value) : value_(std::move(value)) {}
    explicit JsonValue(Object value) : value_(std::move(value)) {}

    bool IsNull() const { return std::holds_alternative<Null>(value_); }
    const bool* AsBool() const { return std::get_if<bool>(&value_); }
    // A number as its text, which the caller reads as it needs it.
    const std::string* AsNumberText() const;
    const std::string* AsString() const;
    // The text itself, for a caller that takes it over.
    std::string* AsString() { return std::get_if<std::string>(&value_); }
    const Array* AsArray() const { return std::get_if<Array>(&value_); }
    Array* AsArray() { return std::get_if<Array>(&value_); }
    const Object* AsObject() const { return std::get_if<Object>(&value_); }
    Object* AsObject() { return std::get_if<Object>(&value_); }

    // The member `name` of an object, or nullptr (also for a value that is no object).
    const JsonValue* Member(std::string_view name) const;
    JsonValue* Member(std::string_view name) {
        return const_cast<JsonValue*>(static_cast<const JsonValue*>(this)->Member(name));
    }

private:
    std::variant<Null, bool, Number, std::string, Array, Object> value_;
};

// The deepest nesting of arrays and objects that is read.
inline constexpr int kJsonMaxDepth = 64;

struct JsonResult {
    std::optional<JsonValue> value;
    std::string error;  // "at byte 17: a string ends inside an escape"; empty when read
};

// Reads `text` as one JSON value.
JsonResult ReadJson(std::string_view text);

// What ReadJsonEvents tells, in the order of the text. An object's member names are told
// before their values and are distinct within the object.
class JsonHandler {
public:
    virtual void OnNull() = 0;
    virtual void OnBool(bool value) = 0;
    virtual void OnNumber(std::string_view text) = 0;
    // The string decoded; the handler may take it over.
    virtual void OnString(std::string& text) = 0;
    virtual void OnStartObject() = 0;
    virtual void OnMemberName(std::string_view name) = 0;
    virtual void OnEndObject() = 0;
    virtual void OnStartArray() = 0;
    virtual void OnEndArray() = 0;

protected:
    ~JsonHandler() = default;
};

// Reads `text` as one JSON value, telling `handler` its parts. Returns why the text is no JSON
// value, as ReadJson's error, or empty; a text that is none may have told some parts first.
std::string ReadJsonEvents(std::string_view text, JsonHandler& handler);

}  // namespace kx
