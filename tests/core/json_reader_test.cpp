// The JSON reader: what it takes and what it refuses, as tables of texts.

#include "util/json_reader.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(JsonReader, TakesWhatTheGrammarAllows) {
    const JsonResult result = ReadJson(
        " {\"a\": [1, -0.5, 2e10, 3E-2, true, false, null], \"b\": {\"c\": \"x\\u00e9\\ud83d\\ude00"
        "\\n\\\"\\/\"}, \"\\u0041\": \"\xC3\xA9\"}\r\n");
    // The result is tested as a bool, and on failure its error text is printed with the assertion.
    ASSERT_TRUE(result.value) << result.error;
    const JsonValue& value = *result.value;
    const JsonValue::Array& a = *value.Member("a")->AsArray();
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(*a[0].AsNumberText(), "1");
    EXPECT_EQ(*a[1].AsNumberText(), "-0.5");
    EXPECT_EQ(*a[3].AsNumberText(), "3E-2");
    EXPECT_TRUE(*a[4].AsBool());
    EXPECT_FALSE(*a[5].AsBool());
    EXPECT_TRUE(a[6].IsNull());
    EXPECT_EQ(*value.Member("b")->Member("c")->AsString(), "x\xC3\xA9\xF0\x9F\x98\x80\n\"/");
    EXPECT_EQ(*value.Member("A")->AsString(), "\xC3\xA9");
    EXPECT_EQ(value.Member("missing"), nullptr);
    // Asking a number for a member gives nullptr, the same answer as a missing name in an object.
    EXPECT_EQ(a[0].Member("a"), nullptr);
    EXPECT_TRUE(ReadJson("[]").value);
    EXPECT_TRUE(ReadJson("\"\"").value);
    // Exactly kJsonMaxDepth nested arrays are accepted. The last refused case adds one more
    // bracket.
    EXPECT_TRUE(ReadJson(std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']')).value);
}

// Offsets count from 0 at the byte where the reader stops. For example, "[1,]" stops at byte 3,
// the "]" where a value should be. "01" stops at byte 1, because a number cannot go on after a
// leading zero. The repeated name is reported at byte 10, the colon after the second "a".
TEST(JsonReader, RefusesEverythingElseWithThePlace) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "at byte 0: the text ends where a value should be"},
        {"[1,]", "at byte 3: not a JSON value"},
        {"[1 2]", "at byte 3: \",\" or \"]\" expected in an array"},
        {"{\"a\" 1}", "at byte 5: \":\" expected after a member name"},
        {"{a:1}", "at byte 1: a member name must be a string"},
        {"{\"a\":1,\"a\":2}", "at byte 10: a member name given twice"},
        {"01", "at byte 1: text after the value"},
        {"1.", "at byte 2: a digit must follow the decimal point"},
        {"1e+", "at byte 3: a digit must follow the exponent's sign"},
        {"-", "at byte 1: not a JSON value"},
        {"+1", "at byte 0: not a JSON value"},
        {"tru", "at byte 0: not a JSON value"},
        {"\"a", "at byte 2: a string is not closed"},
        {"\"\t\"", "at byte 1: a control character inside a string"},
        {"\"\\x\"", "at byte 2: an escape that JSON does not have"},
        {"\"\\u12G4\"", "at byte 6: \\u needs four hexadecimal digits"},
        {"\"\\ud83d\"", "at byte 7: a high surrogate without a low one"},
        {"\"\\ude00\"", "at byte 7: a low surrogate without a high one"},
        {"\"\xC0\xAF\"", "at byte 1: not UTF-8"},
        {"\"\xED\xA0\x80\"", "at byte 1: not UTF-8"},
        {"\"\xF4\x90\x80\x80\"", "at byte 1: not UTF-8"},
        {"\"\xE2\x82\"", "at byte 1: not UTF-8"},
        {"[] []", "at byte 3: text after the value"},
        {std::string(kJsonMaxDepth + 1, '['), "at byte 64: nested too deep"},
    };
    // Every case must both give no value and match its message exactly.
    for (const auto& c : cases) {
        const JsonResult result = ReadJson(c.text);
        EXPECT_FALSE(result.value) << c.text;
        EXPECT_EQ(result.error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace kx
