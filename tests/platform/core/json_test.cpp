/*
 * Exercises the JSON layer in both directions: text is parsed into a Json value and read into
 * typed records, and records and plain values are turned back into Json and text. A sample record
 * with two enumerations, one stored by name and one by number, is declared first because the tests
 * instantiate the reading templates with it. Failure comes back as an empty optional or as false,
 * so bad input is fed in directly and the tests check for absence, not for exceptions. Other tests
 * cover identifiers, non-finite numbers, nesting depth and lists that drop bad elements.
 */
#include "platform/core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace tessaron {

namespace {

enum class Colour { red, green, blue };
enum class Shade { light, dark };

}  // namespace

// A specialisation must stand in a namespace that encloses the primary template, so the unnamed
// namespace is closed above and opened again below.
template <>
struct JsonEnum<Colour> {
    static constexpr bool byName = true;
    // The names stand in the order of the enumerators, so the value of Colour::blue, 2, is also
    // the index of "blue". Adding or moving an enumerator means changing this list too.
    static constexpr std::array<std::string_view, 3> names{"red", "green", "blue"};
};
template <>
struct JsonEnum<Shade> {
    // Stored by number: light is written as 0, and the text "dark" is refused on reading.
    static constexpr bool byName = false;
    static constexpr std::array<std::string_view, 2> names{"light", "dark"};
};

namespace {

// A small record in the house pattern: two required members, two with defaults.
struct Swatch {
    Uuid id;
    Colour colour = Colour::red;
    Shade shade = Shade::dark;
    double mix = 1.0;
    std::optional<std::string> label;

    // The reader remembers a failure across the chained calls, so the single ok() at the end
    // decides for all five members. An optional member that is absent or null keeps the initial
    // value declared above.
    static std::optional<Swatch> fromJSON(const Json& json) {
        Swatch s;
        JsonObjectReader r(json);
        r.required("id", s.id).required("colour", s.colour).optional("shade", s.shade);
        r.optional("mix", s.mix).optional("label", s.label);
        if (!r.ok()) return std::nullopt;
        return s;
    }
    Json toJSON() const {
        Json j = Json::object();
        j["id"] = jsonValue(id);
        j["colour"] = jsonValue(colour);
        j["shade"] = jsonValue(shade);
        // The second argument repeats the member's initial value, so a mix that is not finite is
        // written as 1.0. Keep the two equal.
        j["mix"] = jsonNumber(mix, 1.0);
        // An empty label is left out altogether, and reading the record back gives an empty label
        // again.
        if (label) j["label"] = *label;
        return j;
    }
};

// ASSERT_TRUE cannot be used in a function that returns a value. After a parse failure the test
// therefore goes on with a null Json, and the failure is already recorded.
Json parsed(std::string_view text) {
    std::optional<Json> j = parseJson(text);
    EXPECT_TRUE(j) << text;
    return j.value_or(Json());
}

}  // namespace

TEST(Uuid, TextIsUpperCaseAndReadsInEitherCase) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"3f2504e0-4f89-41d3-9a0c-0305e82c3301", true},
        {"3F2504E0-4F89-41D3-9A0C-0305E82C3301", true},
        {"3F2504E0-4f89-41D3-9a0c-0305E82C3301", true},
        {"", false},
        {"3F2504E04F8941D39A0C0305E82C3301", false},        // no hyphens
        {"{3F2504E0-4F89-41D3-9A0C-0305E82C3301}", false},  // braces
        {" 3F2504E0-4F89-41D3-9A0C-0305E82C3301", false},   // space
        {"3F2504E0-4F89-41D3-9A0C-0305E82C330G", false},    // not hex
        {"3F2504E0-4F8941-D3-9A0C-0305E82C3301", false},    // hyphen misplaced
        {"print", false},
    };
    for (const Case& c : cases) {
        std::optional<Uuid> id = Uuid::parse(c.text);
        EXPECT_EQ(id.has_value(), c.valid) << c.text;
        if (id) {
            // The three valid rows spell one identifier in different cases, so a single expected
            // text serves them all.
            EXPECT_EQ(id->text(), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
        }
    }
}

TEST(Uuid, RandomIsVersion4AndDerivedIsStable) {
    Uuid a = Uuid::random(), b = Uuid::random();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.text().size(), 36u);
    // Counting the hyphens, index 14 is the first digit of the third group (8+1+4+1), which holds
    // the version. Index 19 starts the fourth group, whose top two bits are 10 for this variant,
    // leaving only 8, 9, A or B.
    EXPECT_EQ(a.text()[14], '4');
    EXPECT_TRUE(std::string("89AB").find(a.text()[19]) != std::string::npos);
    EXPECT_EQ(Uuid::parse(a.text()), a);
    EXPECT_EQ(Uuid::derived("upper.0"), Uuid::derived("upper.0"));
    EXPECT_NE(Uuid::derived("upper.0"), Uuid::derived("upper.1"));
    // Derived identifiers have version digit 8 where random ones have 4, so the two kinds cannot
    // coincide.
    EXPECT_EQ(Uuid::derived("x").text()[14], '8');
}

TEST(JsonRecord, ReadsDefaultsAndFailsOnWrongTypes) {
    // Only the member, without braces, so that each row can put it in an object of its own.
    const std::string id = "\"id\":\"3f2504e0-4f89-41d3-9a0c-0305e82c3301\"";
    struct Case {
        std::string text;
        bool reads;
    };
    const Case cases[] = {
        {"{" + id + ",\"colour\":\"blue\"}", true},
        {"{" + id + ",\"colour\":\"blue\",\"shade\":null,\"mix\":null,\"label\":null}",
         true},  // null = absent
        {"{" + id + ",\"colour\":\"blue\",\"unknown\":[1,2]}", true},
        {"{" + id + ",\"colour\":\"blue\",\"shade\":0}", true},
        {"{" + id + ",\"colour\":\"blue\",\"shade\":1.0}", true},  // a whole number written with ".0"
        {"{\"colour\":\"blue\"}", false},                          // required id missing
        {"{" + id + ",\"colour\":null}", false},                   // required member null
        {"{" + id + ",\"colour\":\"Blue\"}", false},               // raw names are case-sensitive
        {"{" + id + ",\"colour\":2}", false},                      // by-name enumeration given a number
        {"{" + id + ",\"colour\":\"blue\",\"shade\":2}", false},   // number outside the cases
        {"{" + id + ",\"colour\":\"blue\",\"shade\":-1}", false},
        {"{" + id + ",\"colour\":\"blue\",\"shade\":0.5}", false},       // not a whole number
        {"{" + id + ",\"colour\":\"blue\",\"shade\":\"dark\"}", false},  // by-number enumeration given a name
        {"{" + id + ",\"colour\":\"blue\",\"mix\":\"1\"}", false},       // string for a number
        {"{" + id + ",\"colour\":\"blue\",\"mix\":true}", false},        // bool for a number
        {"{" + id + ",\"colour\":\"blue\",\"label\":7}", false},         // number for a string
        {"{\"id\":\"not-a-uuid\",\"colour\":\"blue\"}", false},
        {"[]", false},
        {"\"swatch\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Swatch::fromJSON(parsed(c.text)).has_value(), c.reads) << c.text;

    std::optional<Swatch> s = Swatch::fromJSON(parsed("{" + id + ",\"colour\":\"green\"}"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->colour, Colour::green);
    EXPECT_EQ(s->shade, Shade::dark);  // a default that is not the first case
    EXPECT_EQ(s->mix, 1.0);
    EXPECT_FALSE(s->label);
}

TEST(JsonRecord, WritesRawNamesNumbersAndUpperCaseIds) {
    // The values follow the order in which the members are declared. 0.25 is exact in binary, so
    // both the text and the value read back can be compared exactly.
    Swatch s{*Uuid::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301"), Colour::blue, Shade::light, 0.25, "x"};
    EXPECT_EQ(
        jsonText(s.toJSON(), JsonStyle::compact),
        R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","colour":"blue","shade":0,"mix":0.25,"label":"x"})");
    std::optional<Swatch> back = Swatch::fromJSON(s.toJSON());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, s.id);
    EXPECT_EQ(back->mix, 0.25);
}

TEST(JsonText, CompactKeepsOrderAndPrettySortsKeys) {
    Json j = Json::object();
    j["b"] = 1;
    j["a"] = Json::object({{"z", 1}, {"y", 2}});
    EXPECT_EQ(jsonText(j, JsonStyle::compact), R"({"b":1,"a":{"z":1,"y":2}})");
    EXPECT_EQ(jsonText(j, JsonStyle::prettySorted),
              "{\n  \"a\": {\n    \"y\": 2,\n    \"z\": 1\n  },\n  \"b\": 1\n}");
}

TEST(JsonText, NeverWritesNaNOrInfinity) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(jsonNumber(nan, 1.0), Json(1.0));  // the field's default where the writer names one
    EXPECT_EQ(jsonNumber(-inf, 0.4), Json(0.4));
    EXPECT_EQ(jsonNumber(inf), Json(0.0));  // else 0
    // A default that is itself not finite is no help, so the result falls back to 0.
    EXPECT_EQ(jsonNumber(nan, nan), Json(0.0));
    EXPECT_EQ(jsonValue(std::vector<double>{0.5, nan, inf}), Json::array({0.5, 0.0, 0.0}));
    // A value built by hand is cleaned on the way out too, in both styles.
    Json j = {{"a", nan}, {"b", Json::array({inf, -inf, 2.5})}};
    for (JsonStyle style : {JsonStyle::compact, JsonStyle::prettySorted}) {
        std::optional<std::string> text = jsonText(j, style);
        ASSERT_TRUE(text);
        // A writer that puts null in place of a number it cannot express would still give valid
        // JSON, so null is looked for as well.
        EXPECT_EQ(text->find("null"), std::string::npos) << *text;
        EXPECT_EQ(text->find("inf"), std::string::npos) << *text;
        EXPECT_EQ(text->find("NaN"), std::string::npos) << *text;
        EXPECT_TRUE(parseJson(*text));
    }
    // Reading: numbers too large to be finite are not JSON here, and never reach a record.
    EXPECT_FALSE(parseJson("[1e400]"));
    EXPECT_FALSE(parseJson("[NaN]"));
}

TEST(JsonText, FailsWithoutThrowingOnBadInput) {
    // The byte 0xFF never occurs in UTF-8, so this string cannot be written as JSON text.
    EXPECT_FALSE(jsonText(Json(std::string("\xff\xfe")), JsonStyle::compact));
    EXPECT_FALSE(parseJson(""));
    EXPECT_FALSE(parseJson("{\"a\":"));
    EXPECT_FALSE(parseJson("{} trailing"));
}

// The reader builds what the library's own parser builds, members in written order and a repeated key
// in its first place with its last value, and reads an object of many members in linear time.
TEST(JsonParse, BuildsWhatTheLibraryBuilds) {
    // Keys count down from k59999 to k0 while values count up, so key k6 holds 59999 - 6 = 59993.
    // Sorting the members would reverse them and show at once.
    std::string many = "{";
    for (int i = 0; i < 60000; ++i)
        many += (i ? ",\"k" : "\"k") + std::to_string(59999 - i) + "\":" + std::to_string(i);
    // k5 already stands in the object with 59994. The repeat replaces that value but adds no
    // member, so the size stays 60000.
    many += ",\"k5\":\"again\"}";
    // The last row has 17 different keys, a to q, and then repeats the first and the last of them:
    // both keep their places and take the new values.
    const std::vector<std::string> texts = {
        "null",
        "true",
        "-3",
        "18446744073709551615",
        "2.5",
        "\"a\\u00e9\"",
        "[]",
        "{}",
        R"({"b":1,"a":[1,{"z":null,"y":[[]]}],"c":{"d":"e"}})",
        R"({"x":1,"y":2,"x":3})",
        R"([{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,"m":13,"n":14,"o":15,"p":16,"q":17,"a":"last","q":"too"}])",
    };
    for (const std::string& text : texts) {
        const std::optional<Json> read = parseJson(text);
        ASSERT_TRUE(read) << text.substr(0, 80);
        const Json expected = Json::parse(text);
        // Comparing the written text checks the order of the members as well as their values.
        EXPECT_EQ(read->dump(), expected.dump()) << text.substr(0, 80);
    }
    EXPECT_EQ((*parseJson(R"({"x":1,"y":2,"x":3})")).dump(), R"({"x":3,"y":2})");

    // Quadratic reading of these 60,000 members would not end within the test's time.
    const std::optional<Json> large = parseJson(many);
    ASSERT_TRUE(large);
    ASSERT_EQ(large->size(), 60000u);
    EXPECT_EQ(large->begin().key(), "k59999");
    // Had the repeated k5 moved to the end, it would be the last key here instead of k0.
    EXPECT_EQ(std::prev(large->end()).key(), "k0");
    EXPECT_EQ(large->at("k5"), "again");
    EXPECT_EQ(large->at("k6"), 59993);
}

// Nesting is measured before anything is built: the deepest document allowed reads and can be written
// back; one level more is refused, however it nests. Brackets inside strings are text, not nesting.
TEST(JsonDepth, DocumentsNestedTooDeepAreRefusedUnbuilt) {
    // arrays(3) gives [[[]]], and objects(2) gives {"a":{"a":0}}.
    auto arrays = [](int levels) {
        return std::string(static_cast<std::size_t>(levels), '[') +
               std::string(static_cast<std::size_t>(levels), ']');
    };
    auto objects = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "{\"a\":";
        return text + "0" + std::string(static_cast<std::size_t>(levels), '}');
    };
    std::optional<Json> deepest = parseJson(arrays(maxJsonDepth));
    ASSERT_TRUE(deepest);
    EXPECT_TRUE(jsonText(*deepest, JsonStyle::prettySorted));
    EXPECT_TRUE(parseJson(objects(maxJsonDepth)));
    EXPECT_FALSE(parseJson(arrays(maxJsonDepth + 1)));
    EXPECT_FALSE(parseJson(objects(maxJsonDepth + 1)));
    // A builder that recursed once for each level could exhaust the stack here, so the refusal has
    // to come first.
    EXPECT_FALSE(parseJson(objects(70000)));
    // The first 70000 characters are all opening brackets, so nothing is ever closed.
    EXPECT_FALSE(parseJson(arrays(70000).substr(0, 70000)));  // cut short, as a damaged file would be

    const std::string inString = "[\"" + std::string(1000, '[') + "\\\"{{{\"]";
    ASSERT_TRUE(parseJson(inString)) << inString;
    // The string holds 1000 brackets, one quote that was escaped and three braces: 1004
    // characters.
    EXPECT_EQ((*parseJson(inString))[0].get<std::string>().size(), 1004u);
    // The outer bracket adds one level to the maxJsonDepth inside it, which is one too many. The
    // depth check is called directly because the text lacks a comma and would fail to parse in any
    // case.
    EXPECT_FALSE(jsonDepthWithin("[\"\\\\\"" + arrays(maxJsonDepth) + "]"))
        << "an escaped backslash ends the escape: the brackets after the string count";
}

TEST(JsonReadValue, WholeNumbersAndDoubles) {
    int i = 0;
    EXPECT_TRUE(readJson(parsed("3"), i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(readJson(parsed("3.5"), i));
    // This is 2 to the power 32, which a plain cast to a 32-bit int would turn into 0; the next
    // value, 2 to the power 64 less 1, would become -1. Both must be refused, not cut down.
    EXPECT_FALSE(readJson(parsed("4294967296"), i));
    EXPECT_FALSE(readJson(parsed("18446744073709551615"), i));
    EXPECT_FALSE(readJson(parsed("1e300"), i));
    double d = 0;
    EXPECT_TRUE(readJson(parsed("1e308"), d));
    EXPECT_TRUE(readJson(parsed("7"), d));
    EXPECT_EQ(d, 7.0);
    EXPECT_FALSE(readJson(parsed("\"7\""), d));
    std::vector<double> list;
    EXPECT_FALSE(readJson(parsed("[1, \"2\"]"), list));  // a strict list fails on one bad element
    std::map<std::string, int> map;
    EXPECT_TRUE(readJson(parsed(R"({"a":1,"b":2})"), map));
    EXPECT_EQ(map.size(), 2u);
}

TEST(LenientList, DropsBadElementsAndKeepsOrder) {
    const std::string a = R"({"id":"00000000-0000-4000-8000-00000000000A","colour":"red"})";
    const std::string b = R"({"id":"00000000-0000-4000-8000-00000000000B","colour":"purple"})";
    const std::string c = R"({"id":"00000000-0000-4000-8000-00000000000C","colour":"blue"})";
    // Of the five elements, "purple" is no Colour and 3 and null are not objects, so only the
    // first and third remain, in that order.
    std::vector<Swatch> list = readLenientListText<Swatch>("[" + a + "," + b + "," + c + ",3,null]");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id.text(), "00000000-0000-4000-8000-00000000000A");
    EXPECT_EQ(list[1].id.text(), "00000000-0000-4000-8000-00000000000C");
    EXPECT_TRUE(readLenientListText<Swatch>("{}").empty());
    EXPECT_TRUE(readLenientListText<Swatch>("not json").empty());
    EXPECT_TRUE(readLenientListText<Swatch>("").empty());
    // One routine for several element types.
    std::vector<double> numbers = readLenientListText<double>(("[1, \"x\", 2.5, true]"));
    EXPECT_EQ(numbers, (std::vector<double>{1, 2.5}));
    std::vector<int> custom =
        readLenientList<int>(parsed("[1, 2, 3]"), [](const Json& j) -> std::optional<int> {
            int v = 0;
            // The caller's own reader can drop an element that parses well: 2 is refused here,
            // while 1 and 3 become 10 and 30.
            if (!readJson(j, v) || v == 2) return std::nullopt;
            return v * 10;
        });
    EXPECT_EQ(custom, (std::vector<int>{10, 30}));
}

}  // namespace tessaron
