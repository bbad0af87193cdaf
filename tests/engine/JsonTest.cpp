/*
 * Checks the JSON reader, the writer and the typed getters that the program uses on top of
 * nlohmann's ordered_json. Parsing gives either a document or nothing, with the reason in the log
 * or in an error string, and it enforces limits on depth and size. The getters do not fail on bad
 * data: an absent or null value gives the caller's default, while a value of the wrong kind or out
 * of range gives a zero or empty result.
 */
#include "engine/Json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

#include "engine/Logger.h"

namespace Tolm {
namespace {

using nlohmann::ordered_json;

TEST(Json, DeepNestingIsRejectedWhileParsing) {
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    // Unclosed arrays, properly closed arrays and nested objects. The limit has to act during the
    // parse, since a recursive reader could run out of stack at this depth before it finished.
    const std::string cases[] = {std::string(100000, '['),
                                 std::string(100000, '[') + std::string(100000, ']'),
                                 objects + "1" + std::string(100000, '}')};
    for (const std::string& text : cases) {
        Logger::ScopedCapture log;
        // The longest text is 600001 bytes, so this cap leaves the depth as the one reason to
        // refuse. Messages show just the first 8 characters.
        EXPECT_FALSE(ParseJson(text, {.maxBytes = 10'000'000})) << text.substr(0, 8);
        EXPECT_TRUE(log.Contains("nested deeper than 64")) << text.substr(0, 8);
    }
}

TEST(Json, DepthLimitIsInclusive) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(ParseJson(nested(64)));
    EXPECT_FALSE(ParseJson(nested(65)));
    EXPECT_TRUE(ParseJson(nested(3), {.maxDepth = 3}));
    EXPECT_FALSE(ParseJson(nested(4), {.maxDepth = 3}));
    // A bare number opens no array or object, so it has depth 0 and passes even the strictest
    // limit.
    EXPECT_TRUE(ParseJson("7", {.maxDepth = 0}));
}

TEST(Json, SizeCapRejectsLargerDocuments) {
    const std::string text = "[\"0123456789\"]";  // 14 bytes
    // The size limit is inclusive too: a text of exactly the permitted length is accepted.
    EXPECT_TRUE(ParseJson(text, {.maxBytes = 14}));
    Logger::ScopedCapture log;
    EXPECT_FALSE(ParseJson(text, {.maxBytes = 13}));
    EXPECT_TRUE(log.Contains("over the limit"));
}

TEST(Json, MalformedTextReadsAsNothingAndNeverThrows) {
    // Covers empty and cut-off input, a trailing comma, text after the value, a missing colon, a
    // bad byte, a leading zero and a number too large for a double.
    const std::string cases[] = {"",          " ",    "{",  "[1,]",     "nul", "{\"a\":1} x",
                                 "{\"a\" 1}", "\xff", "01", "[1e99999]"};
    for (const std::string& text : cases) {
        std::string error;
        EXPECT_FALSE(ParseJson(text, {}, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Json, ParseKeepsKeyOrderAndValues) {
    // The keys are out of alphabetical order on purpose. The last number is the largest unsigned
    // 64-bit value and would be damaged by a detour through a signed integer or a double.
    auto doc = ParseJson(R"({"b":1,"a":[true,null,-2.5,"x"],"c":{"d":18446744073709551615}})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(DumpJson(*doc), R"({"b":1,"a":[true,null,-2.5,"x"],"c":{"d":18446744073709551615}})");
}

// Small objects and large ones (whose keys the reader indexes) read as the library reads them:
// a repeated key keeps its first place and takes the later value.
TEST(Json, RepeatedKeysKeepTheirPlaceAndTakeTheLaterValueInObjectsOfAnySize) {
    for (int keys : {3, 15, 16, 17, 40, 2000}) {
        std::string text = R"({"outer":{)";
        for (int i = 0; i < keys; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // Repeats k0 and k1 after the numbered keys, so k0 stays first but now holds "again". The
        // k0 inside the deep object and the one beside outer belong to other objects and must not
        // be mixed up with it.
        text += R"("k0":"again","k1":{"deep":[1,{"k0":2,"k0":3}]},"last":true},"k0":[]})";
        const auto doc = ParseJson(text);
        ASSERT_TRUE(doc) << keys;
        EXPECT_EQ(*doc, nlohmann::ordered_json::parse(text)) << keys;
        EXPECT_EQ(DumpJson(*doc), DumpJson(nlohmann::ordered_json::parse(text))) << keys;
    }
}

TEST(Json, DumpReplacesInvalidUtf8) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and b is
    // one of them.
    ordered_json doc = {{"name", std::string("a\xff"
                                             "b")}};
    // The single bad byte becomes the three-byte UTF-8 form of the replacement character, and its
    // neighbours are kept.
    EXPECT_EQ(DumpJson(doc),
              "{\"name\":\"a\xEF\xBF\xBD"
              "b\"}");
}

TEST(Json, IntReadsDefaultsZerosAndRangeChecks) {
    const auto doc = *ParseJson(R"({"int":7,"neg":-7,"frac":3.9,"negfrac":-3.9,"null":null,"text":"5",
        "bool":true,"array":[1],"object":{},"max":2147483647,"min":-2147483648,"over":2147483648,
        "under":-2147483649,"huge":1e300,"ulong":18446744073709551615})");
    struct Case {
        const char* key;
        int expected;
    };
    // The default of 42 appears just for the missing key and for null. Fractions are cut towards
    // zero, so -3.9 gives -3, and one step past either end of the int range gives 0 instead of a
    // wrapped or clamped value.
    const Case cases[] = {{"int", 7},      {"neg", -7},   {"frac", 3},      {"negfrac", -3},
                          {"missing", 42}, {"null", 42},  {"text", 0},      {"bool", 0},
                          {"array", 0},    {"object", 0}, {"max", INT_MAX}, {"min", INT_MIN},
                          {"over", 0},     {"under", 0},  {"huge", 0},      {"ulong", 0}};
    for (const Case& c : cases) EXPECT_EQ(GetInt(doc, c.key, 42), c.expected) << c.key;

    Logger::ScopedCapture log;
    EXPECT_EQ(GetInt(doc, "huge", 42), 0);
    EXPECT_TRUE(log.Contains("out of the integer range"));
    // A document that is not an object has no keys, so the read counts as absent and gives the
    // default.
    EXPECT_EQ(GetInt(ordered_json::array({1}), "int", 42), 42);
    // One past the int maximum still fits in 64 bits, whereas 1e300 does not and gives 0, not the
    // default of 5.
    EXPECT_EQ(GetInt64(doc, "over", 0), 2147483648LL);
    EXPECT_EQ(GetInt64(doc, "huge", 5), 0);
}

TEST(Json, OtherReadsGiveDefaultWhenAbsentAndZeroForWrongKind) {
    const auto doc = *ParseJson(
        R"({"f":2.5,"i":3,"s":"x","b":true,"null":null,"big":1e300,"edge":3.4028235e38,"past":3.5e38,"arr":[1,2],"obj":{"k":1}})");
    EXPECT_EQ(GetFloat(doc, "f", 9), 2.5f);
    // Integers are accepted where a float is asked for; a string is not and gives 0.
    EXPECT_EQ(GetFloat(doc, "i", 9), 3.0f);
    EXPECT_EQ(GetFloat(doc, "missing", 9), 9.0f);
    EXPECT_EQ(GetFloat(doc, "null", 9), 9.0f);
    EXPECT_EQ(GetFloat(doc, "s", 9), 0.0f);
    EXPECT_EQ(GetFloat(doc, "big", 9), 0.0f);
    EXPECT_EQ(GetFloat(doc, "edge", 9), FLT_MAX);  // the shortest text of FLT_MAX is just above it
    EXPECT_EQ(GetFloat(doc, "past", 9), 0.0f);

    EXPECT_TRUE(GetBool(doc, "b", false));
    EXPECT_TRUE(GetBool(doc, "missing", true));
    EXPECT_TRUE(GetBool(doc, "null", true));
    // A number is not taken as a truth value: 3 reads as false even though the default is true.
    EXPECT_FALSE(GetBool(doc, "i", true));

    EXPECT_EQ(GetString(doc, "s", "d"), "x");
    EXPECT_EQ(GetString(doc, "missing", "d"), "d");
    EXPECT_EQ(GetString(doc, "null", "d"), "d");
    EXPECT_EQ(GetString(doc, "i", "d"), "");

    EXPECT_EQ(GetArray(doc, "arr").size(), 2u);
    // A value of the wrong kind yields an empty array, so callers can loop over the result without
    // checking it first. GetObject does the same with an empty object.
    EXPECT_TRUE(GetArray(doc, "obj").is_array() && GetArray(doc, "obj").empty());
    EXPECT_TRUE(GetArray(doc, "missing").empty());
    EXPECT_EQ(GetInt(GetObject(doc, "obj"), "k", 0), 1);
    EXPECT_TRUE(GetObject(doc, "arr").is_object() && GetObject(doc, "arr").empty());
}

}  // namespace
}  // namespace Tolm
