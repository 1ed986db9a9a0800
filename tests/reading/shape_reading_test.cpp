// The reader the tool and the Python module share: the shape of a document's
// text, and the JSON value made back from it, against what the JSON library's
// own parser makes of the same text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "reading/Shape.h"
#include "reading/ShapeJson.h"

namespace zu::common::test {
namespace {

using zucommon::reading::ReadShape;
using zucommon::reading::ShapeNode;
using Kind = ShapeNode::Kind;

// What the JSON library's parser makes of the first value of text, as a
// file is read: a leading byte-order mark skipped, what follows not read.
nlohmann::json Parsed(const std::string& text) {
    std::istringstream stream(text);
    nlohmann::json value;
    stream >> value;
    return value;
}

struct TextCase {
    const char* name;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ShapeReading : public ::testing::TestWithParam<TextCase> {};

// The value made back from the shape is the parser's, to the written text:
// integers stay integers, 1.0 stays a float, of duplicate keys the last one
// counts, and the content of serialised values is kept when asked for.
TEST_P(ShapeReading, GivesBackWhatTheParserMakes) {
    const std::string& text = GetParam().text;
    std::vector<ShapeNode> nodes;
    ASSERT_TRUE(ReadShape(text, nodes, true));
    const nlohmann::json expected = Parsed(text);
    const nlohmann::json read = zucommon::reading::ToJson(nodes);
    EXPECT_EQ(read.dump(), expected.dump());
    EXPECT_EQ(read.type(), expected.type());
}

std::string Nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + "{\"a\":1}" +
           std::string(static_cast<std::size_t>(depth), ']');
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShapeReading,
    ::testing::Values(
        TextCase{"Numbers", R"({"n": [0, -0, 1.0, -1, 18446744073709551615, -9223372036854775808,
                  9223372036854775808, 1.7976931348623157e308, 5e-324, 0.1, 1.5e300, 123456789012345678901]})"},
        TextCase{
            "NumbersAtTheDoubleBounds",
            R"([-9223372036854775809, 18446744073709551616, -18446744073709551616, 1.7976931348623158e308,
                     2.2250738585072011e-308, 4.9406564584124654e-324, 2.4703282292062328e-324, 1e-400,
                     0e0, -0.0, 1E+2, 1.0e0, 123456789012345678901234567890e-10])"},
        TextCase{"Duplicates", R"({"a": 1, "b": [], "a": {"x": 2, "x": [3]}, "c": {}, "a": "z"})"},
        TextCase{"DuplicateReplacingAContainer", R"({"a": {"deep": [1, {"b": 2}]}, "a": [4]})"},
        TextCase{"Strings", R"({"s": ["", "\u00e9\ud83d\ude00", "\n\t\"\\\/", "\u0000x"]})"},
        TextCase{"StringsOfEveryUtf8Length",
                 "{\"\xC3\xA9\": [\"\x7F\", \"\xE2\x82\xAC\", \"\xF0\x9F\x98\x80\", "
                 "\"\\uD83D\\uDE00\"]}"},
        TextCase{"SerialisedValues",
                 R"({"Version": 1, "v": {"Type": "INT32", "Data": 5},
                     "o": {"Data": {"$Class": "C", "p": {"Type": "BOOL", "Data": true}},
                           "Type": "INTERFACE"},
                     "l": [{"Type": "VEC2_INT32", "Data": [1, 2]}, null, false]})"},
        TextCase{"ByteOrderMarkAndWhatFollows", "\xEF\xBB\xBF {\"a\": [1, 2]} {\"b\": 3} tail"},
        TextCase{"EmptyContainers", R"([{}, [], [[]], {"": {}}])"}, TextCase{"Scalar", "  42  "},
        TextCase{"DeepNesting", Nested(3000)}));

// The nodes in document order: a serialised value below the root is one
// node whose end lies just past it unless its content is kept; the root
// itself is an object even when it has "Type" and "Data".
TEST(ShapeReadingNodes, SerialisedValuesAreOneNodeBelowTheRoot) {
    const std::string text =
        R"({"Type": "x", "Data": 1, "v": {"Type": "INT32", "Data": [7, 8]}, "w": [true]})";
    std::vector<ShapeNode> nodes;
    ASSERT_TRUE(ReadShape(text, nodes));
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[0].kind, Kind::Object);
    EXPECT_EQ(nodes[0].end, 6u);
    EXPECT_EQ(nodes[1].key, "Type");
    EXPECT_EQ(nodes[1].kind, Kind::String);
    EXPECT_EQ(nodes[1].text, "x");
    EXPECT_EQ(nodes[2].kind, Kind::Unsigned);
    EXPECT_EQ(nodes[2].unsignedInteger, 1u);
    EXPECT_EQ(nodes[3].key, "v");
    EXPECT_EQ(nodes[3].kind, Kind::Value);
    EXPECT_EQ(nodes[3].end, 4u);
    EXPECT_EQ(nodes[4].kind, Kind::Array);
    EXPECT_EQ(nodes[5].kind, Kind::Bool);
    EXPECT_TRUE(nodes[5].flag);

    // Next steps over a node and its content.
    std::vector<std::string> keys;
    for (std::size_t i = 1; i < nodes[0].end; i = zucommon::reading::Next(nodes, i))
        keys.push_back(nodes[i].key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Data", "v", "w"}));

    std::vector<ShapeNode> kept;
    ASSERT_TRUE(ReadShape(text, kept, true));
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept[3].kind, Kind::Value);
    EXPECT_EQ(kept[3].end, 8u);
    EXPECT_EQ(kept[5].key, "Data");
    EXPECT_EQ(kept[6].unsignedInteger, 7u);
}

// Text that does not start with a JSON value gives no shape, and no
// exception leaves the reader.
TEST(ShapeReadingNodes, TextThatIsNotJsonIsRefused) {
    for (const char* text :
         {"", "   ", "{", "[1,]", "{\"a\" 1}", "nul", "{\"a\": 1,}", "\"\\x\""}) {
        std::vector<ShapeNode> nodes;
        EXPECT_FALSE(ReadShape(text, nodes)) << text;
    }
}

// The first value's text, to hand to a reading that takes only blanks after
// the document: brackets and escapes within strings do not count; text that
// is no object or array, or whose brackets never balance, stays whole.
TEST(ShapeReadingFirstValue, EndsWhereTheFirstObjectOrArrayEnds) {
    struct Case {
        std::string text;
        std::string first;
    };
    const std::string mark = "\xEF\xBB\xBF";
    const Case cases[] = {
        {R"({"a": 1} {"b": 2})", R"({"a": 1})"},
        {mark + " \t\r\n[1, [2, {}]] tail", mark + " \t\r\n[1, [2, {}]]"},
        {R"({"a": "}]", "b": "\"}", "c": "\\"}x)", R"({"a": "}]", "b": "\"}", "c": "\\"})"},
        {R"({"a": [1, 2}])", R"({"a": [1, 2}])"},
        {"{\"a\": [1, 2}", "{\"a\": [1, 2}"},
        {"42 {}", "42 {}"},
        {"  ", "  "},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(zucommon::reading::FirstValue(c.text), c.first) << c.text;
}

}  // namespace
}  // namespace zu::common::test
