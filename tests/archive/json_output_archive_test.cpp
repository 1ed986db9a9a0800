/*
 * Writes documents through the output archive and checks the exact text, the statuses and the
 * saved files. A test makes an archive that already carries the header members, adds values and
 * scopes, and closes it, which ends the writing and permits saving; ClosedText gives the finished
 * text. That text is compared with literals, with the JSON library's own output for a parallel
 * tree, or with an archive prepared the same way but spared the failing call. Variants with
 * replaceable callbacks stand in for objects that serialise themselves or receive a saved
 * document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/DocumentLimits.h"
#include "support/ArchiveTestSupport.h"

namespace zu::common::test {
namespace {

using abi::IOutputArchive;

// What an archive yields when nothing is added: indented by four spaces, members in key order, and
// one newline at the end.
constexpr std::string_view kHeaderOnly =
    "{\n"
    "    \"Format\": \"Test Format\",\n"
    "    \"Version\": 7,\n"
    "    \"Version String\": \"1.2.3\"\n"
    "}\n";

// The callback writes into a fresh archive whose root object is open; the expected text is the
// whole document, header included.
struct TextCase {
    const char* name;
    std::function<void(IOutputArchive*)> write;
    std::string expected;
};

TEST(JsonOutputArchiveText, DocumentsAreWrittenExactly) {
    const std::uint64_t maxUnsigned = std::numeric_limits<std::uint64_t>::max();
    const std::vector<TextCase> cases = {
        {"header only", [](IOutputArchive*) {}, std::string(kHeaderOnly)},
        {"members sorted by unsigned key bytes, header replaced",
         [](IOutputArchive* a) {
             // The writes come out of order on purpose. Sorted by bytes, "$" (0x24) precedes "F"
             // (0x46), capitals precede "a" (0x61), and "Version" precedes "Version String"
             // because it is a prefix of it. The 9 takes the place of the header's 7 instead of
             // adding a second member.
             ASSERT_EQ(a->AddIntegral("Version", 7, TYPE_UINT32, 9), STATUS_OK);
             ASSERT_EQ(a->AddBool("Parameters", 10, true), STATUS_OK);
             // A lead byte of UTF-8 (0xc3) sorts after every ASCII byte.
             ASSERT_EQ(a->AddNull("\xc3\xa9", 2), STATUS_OK);
             ASSERT_EQ(a->AddNull("$Addr", 5), STATUS_OK);
             ASSERT_EQ(a->AddNull("a", 1), STATUS_OK);
         },
         "{\n"
         "    \"$Addr\": null,\n"
         "    \"Format\": \"Test Format\",\n"
         "    \"Parameters\": true,\n"
         "    \"Version\": 9,\n"
         "    \"Version String\": \"1.2.3\",\n"
         "    \"a\": null,\n"
         "    \"\xc3\xa9\": null\n"
         "}\n"},
        {"integers by signedness; 64-bit array elements as signed",
         [maxUnsigned](IOutputArchive* a) {
             // The parameter is signed, so the largest unsigned value travels as -1. The type code
             // decides how those bits are read: TYPE_UINT64 must bring back 18446744073709551615.
             ASSERT_EQ(a->AddIntegral("u", 1, TYPE_UINT64, static_cast<std::int64_t>(maxUnsigned)),
                       STATUS_OK);
             ASSERT_EQ(a->AddIntegral("s", 1, TYPE_INT64, -5), STATUS_OK);
             ASSERT_EQ(a->AddIntegral("c", 1, TYPE_CHAR, -128), STATUS_OK);
             ASSERT_EQ(a->AddIntegral("b", 1, TYPE_BYTE, 255), STATUS_OK);
             // Unlike the single value above, 64-bit elements of an array come out signed: the
             // maximum becomes -1 and 2^63 becomes -9223372036854775808. The 32-bit elements below
             // keep their unsigned value, so 0xffffffff is written as 4294967295.
             const std::uint64_t u64[] = {maxUnsigned, std::uint64_t{1} << 63, 3};
             ASSERT_EQ(a->AddArray("U", 1, TYPE_ARRAY_UINT64, u64, 3), STATUS_OK);
             const std::uint32_t u32[] = {0xffffffffu, 0};
             ASSERT_EQ(a->AddArray("W", 1, TYPE_VEC2_UINT32, u32, 2), STATUS_OK);
             const std::int32_t i32[] = {-1, 2};
             ASSERT_EQ(a->AddArray("I", 1, TYPE_POINT2_INT32, i32, 2), STATUS_OK);
         },
         "{\n"
         "    \"Format\": \"Test Format\",\n"
         "    \"I\": [\n        -1,\n        2\n    ],\n"
         "    \"U\": [\n        -1,\n        -9223372036854775808,\n        3\n    ],\n"
         "    \"Version\": 7,\n"
         "    \"Version String\": \"1.2.3\",\n"
         "    \"W\": [\n        4294967295,\n        0\n    ],\n"
         "    \"b\": 255,\n"
         "    \"c\": -128,\n"
         "    \"s\": -5,\n"
         "    \"u\": 18446744073709551615\n"
         "}\n"},
        {"floating point, NaN and infinities as null, floats widened",
         [](IOutputArchive* a) {
             // A whole double keeps its ".0", so that it still reads as floating point and not as
             // an integer.
             ASSERT_EQ(a->AddFloatingPointNumber("a", 1, TYPE_DOUBLE, 1.0), STATUS_OK);
             ASSERT_EQ(a->AddFloatingPointNumber("b", 1, TYPE_FLOAT, 0.5), STATUS_OK);
             ASSERT_EQ(a->AddFloatingPointNumber("c", 1, TYPE_DOUBLE, 1e20), STATUS_OK);
             // JSON has no spelling for NaN or infinity. The write succeeds all the same and
             // leaves null, here and for an infinite array element.
             ASSERT_EQ(a->AddFloatingPointNumber("d", 1, TYPE_DOUBLE, std::nan("")), STATUS_OK);
             ASSERT_EQ(a->AddFloatingPointNumber("e", 1, TYPE_DOUBLE,
                                                 -std::numeric_limits<double>::infinity()),
                       STATUS_OK);
             // The float is widened to double before it is printed, so the digits are those of the
             // double nearest to nothing shorter: 0.1f gives 0.10000000149011612, not 0.1.
             const float floats[] = {0.1f, std::numeric_limits<float>::infinity()};
             ASSERT_EQ(a->AddArray("f", 1, TYPE_ARRAY_FLOAT, floats, 2), STATUS_OK);
         },
         "{\n"
         "    \"Format\": \"Test Format\",\n"
         "    \"Version\": 7,\n"
         "    \"Version String\": \"1.2.3\",\n"
         "    \"a\": 1.0,\n"
         "    \"b\": 0.5,\n"
         "    \"c\": 1e+20,\n"
         "    \"d\": null,\n"
         "    \"e\": null,\n"
         "    \"f\": [\n        0.10000000149011612,\n        null\n    ]\n"
         "}\n"},
        {"strings escaped, non-ASCII kept, string elements as signed bytes",
         [](IOutputArchive* a) {
             const std::string text = "q\"b\\n\n\t\x01\x1f\xc3\xa9/";
             ASSERT_EQ(a->AddString("s", 1, text.data(), text.size()), STATUS_OK);
             // The length decides, not the content behind the pointer: length 0 gives an empty
             // string although "x" is there.
             ASSERT_EQ(a->AddString("e", 1, "x", 0), STATUS_OK);
             // Written as an array, a string becomes its bytes as signed numbers: "A" is 65 and
             // 0xff is -1.
             ASSERT_EQ(a->AddArray("t", 1, TYPE_STRING, "A\xff", 2), STATUS_OK);
             // A nonzero byte counts as true, so 2 is written as true and not as a number.
             const unsigned char bools[] = {0, 2};
             ASSERT_EQ(a->AddArray("v", 1, TYPE_VEC2_BOOL, bools, 2), STATUS_OK);
         },
         "{\n"
         "    \"Format\": \"Test Format\",\n"
         "    \"Version\": 7,\n"
         "    \"Version String\": \"1.2.3\",\n"
         "    \"e\": \"\",\n"
         "    \"s\": \"q\\\"b\\\\n\\n\\t\\u0001\\u001f\xc3\xa9/\",\n"
         "    \"t\": [\n        65,\n        -1\n    ],\n"
         "    \"v\": [\n        false,\n        true\n    ]\n"
         "}\n"},
        {"scopes: empty, nested, keyed writes appending inside arrays, reopened key replaces",
         [](IOutputArchive* a) {
             ASSERT_EQ(a->BeginObjectScope("o", 1), STATUS_OK);
             ASSERT_EQ(a->EndScope(), STATUS_OK);
             // Null data is accepted because the count is 0 and gives []; with a count above 0 it
             // is an invalid argument.
             ASSERT_EQ(a->AddArray("z", 1, TYPE_ARRAY_INT32, nullptr, 0), STATUS_OK);
             ASSERT_EQ(a->BeginArrayScope("l", 1), STATUS_OK);
             // Inside an array the keyed calls append. The key is not looked at, so null with
             // length 0 is accepted here although an object would refuse it, and "ignored" below
             // leaves no trace in the text.
             ASSERT_EQ(a->AddBool(nullptr, 0, true), STATUS_OK);
             ASSERT_EQ(a->AddIntegral("ignored", 7, TYPE_INT32, 4), STATUS_OK);
             ASSERT_EQ(a->AppendNull(), STATUS_OK);
             ASSERT_EQ(a->BeginObjectScope(nullptr, 0), STATUS_OK);
             ASSERT_EQ(a->AddString("k", 1, "v", 1), STATUS_OK);
             ASSERT_EQ(a->EndScope(), STATUS_OK);
             // The temporary vector lives until the end of the full expression, so its data is
             // still there while AppendArray reads it.
             ASSERT_EQ(a->AppendArray(TYPE_VEC2_FLOAT, std::vector<float>{1, 2}.data(), 2),
                       STATUS_OK);
             ASSERT_EQ(a->EndScope(), STATUS_OK);
             ASSERT_EQ(a->BeginObjectScope("r", 1), STATUS_OK);
             ASSERT_EQ(a->AddNull("first", 5), STATUS_OK);
             ASSERT_EQ(a->EndScope(), STATUS_OK);
             // Opening a key a second time starts from an empty object. The two are not merged:
             // "first" is gone and "second" alone remains.
             ASSERT_EQ(a->BeginObjectScope("r", 1), STATUS_OK);
             ASSERT_EQ(a->AddNull("second", 6), STATUS_OK);
             ASSERT_EQ(a->EndScope(), STATUS_OK);
         },
         "{\n"
         "    \"Format\": \"Test Format\",\n"
         "    \"Version\": 7,\n"
         "    \"Version String\": \"1.2.3\",\n"
         "    \"l\": [\n"
         "        true,\n"
         "        4,\n"
         "        null,\n"
         "        {\n"
         "            \"k\": \"v\"\n"
         "        },\n"
         "        [\n            1.0,\n            2.0\n        ]\n"
         "    ],\n"
         "    \"o\": {},\n"
         "    \"r\": {\n        \"second\": null\n    },\n"
         "    \"z\": []\n"
         "}\n"},
        {"close attaches open scopes innermost first",
         [](IOutputArchive* a) {
             // Neither scope is ended here. Closing must put the array into "outer" first and then
             // "outer" into the root, or the pointer value, written as the number 4096, would be
             // lost.
             ASSERT_EQ(a->BeginObjectScope("outer", 5), STATUS_OK);
             ASSERT_EQ(a->BeginArrayScope("inner", 5), STATUS_OK);
             ASSERT_EQ(a->AppendPointer(reinterpret_cast<const void*>(std::uintptr_t{4096})),
                       STATUS_OK);
         },
         "{\n"
         "    \"Format\": \"Test Format\",\n"
         "    \"Version\": 7,\n"
         "    \"Version String\": \"1.2.3\",\n"
         "    \"outer\": {\n"
         "        \"inner\": [\n            4096\n        ]\n"
         "    }\n"
         "}\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto archive = MakeOutputArchive();
        // A failed ASSERT in the callback leaves the callback and not this test, so the text is
        // compared even then.
        c.write(archive.Get());
        EXPECT_EQ(ClosedText(archive.Get()), c.expected);
    }
}

// The archive writes its text itself, value by value; the JSON library's
// serialiser is the reference. Seeded random writes (nested scopes, keys out
// of order and repeated, escapes, non-ASCII text, every kind of number) go
// to the archive and, as the archive is meant to keep them, into a tree of
// the library; both texts must be the same bytes.
TEST(JsonOutputArchiveText, WritesWhatTheJsonLibraryWritesForTheSameValues) {
    using Json = nlohmann::json;
    // Among them keys that sort between and after the header's keys. Of the
    // header's own keys only "Version": values of any kind under "Format" or
    // "Version String" would make documents that the document schema refuses.
    const std::vector<std::string> keys = {"a",        "b",     "Version", "z",   "\xc3\xa9",
                                           "k\"q\\",   "\x01x", "aa",      "a b", "\xe2\x82\xac",
                                           "Versions", "M"};
    // Covers an empty string, short escapes, the control byte 0x1f next to 0x7f, which is no
    // control character to JSON, and a four-byte UTF-8 sequence.
    const std::vector<std::string> texts = {"",
                                            "plain",
                                            "tab\tline\nquote\"",
                                            "\x7f\x1f",
                                            "\xf0\x9f\x98\x80 caf\xc3\xa9",
                                            std::string(40, 'x')};
    // Includes negative zero, whose sign must survive, the smallest subnormal double, a fraction
    // needing all its digits, and two values that both writers must turn into null.
    const std::vector<double> doubles = {
        0.1,     -0.0,        1e300,        5e-324,
        1.0 / 3, 123456789.0, std::nan(""), -std::numeric_limits<double>::infinity()};
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The standard fixes the output of mt19937 for a given seed, and the plain modulo below
        // keeps the choice the same across libraries, which a standard distribution would not. A
        // failing seed can therefore be replayed.
        std::mt19937 random(seed);
        const auto pick = [&](std::size_t count) {
            return static_cast<std::size_t>(random() % count);
        };
        auto archive = MakeOutputArchive();
        Json root = {{"Format", "Test Format"}, {"Version", 7}, {"Version String", "1.2.3"}};
        // The tree's counterpart of an open scope. Its value is built apart from the parent, and
        // the key is kept to place it when the scope ends.
        struct Open {
            bool isArray;
            std::string key;
            Json value;
        };
        std::vector<Open> open;
        // Follows the archive's rules: an array parent appends and ignores the key, an object
        // parent overwrites an earlier value under that key. The parent is the innermost open
        // scope, or the root if there is none.
        const auto place = [&](const std::string& key, Json value) {
            Json& parent = open.empty() ? root : open.back().value;
            if (parent.is_array())
                parent.push_back(std::move(value));
            else
                parent[key] = std::move(value);
        };
        for (int step = 0; step < 60; ++step) {
            const std::string& key = keys[pick(keys.size())];
            const auto length = static_cast<std::uint64_t>(key.size());
            // Of eight equally likely draws, two open a scope, one closes a scope, and the other
            // five write a number, an integer, a string, a bool or null, and an array.
            switch (pick(8)) {
                case 0:
                case 1:
                    // At six open scopes the draw closes one instead, which keeps the nesting
                    // small. That case always finds a scope to close when reached from here.
                    if (open.size() < 6) {
                        const bool isArray = pick(2) == 0;
                        ASSERT_EQ(isArray ? archive->BeginArrayScope(key.data(), length)
                                          : archive->BeginObjectScope(key.data(), length),
                                  STATUS_OK);
                        open.push_back({isArray, key, isArray ? Json::array() : Json::object()});
                        break;
                    }
                    [[fallthrough]];
                case 2:
                    if (!open.empty()) {
                        ASSERT_EQ(archive->EndScope(), STATUS_OK);
                        // The scope must leave the stack before it is placed; otherwise place
                        // would take it for its own parent. With nothing open, this case writes a
                        // number instead.
                        Open closed = std::move(open.back());
                        open.pop_back();
                        place(closed.key, std::move(closed.value));
                        break;
                    }
                    [[fallthrough]];
                case 3: {
                    const double value = doubles[pick(doubles.size())];
                    ASSERT_EQ(
                        archive->AddFloatingPointNumber(key.data(), length, TYPE_DOUBLE, value),
                        STATUS_OK);
                    place(key, value);
                    break;
                }
                case 4: {
                    // The generator yields 0 to 4294967295; subtracting 2^31 shifts that to
                    // -2147483648 to 2147483647, so both signs occur.
                    const auto value = static_cast<std::int64_t>(random()) - (1LL << 31);
                    ASSERT_EQ(archive->AddIntegral(key.data(), length, TYPE_INT64, value),
                              STATUS_OK);
                    place(key, value);
                    break;
                }
                case 5: {
                    const std::string& text = texts[pick(texts.size())];
                    ASSERT_EQ(archive->AddString(key.data(), length, text.data(), text.size()),
                              STATUS_OK);
                    place(key, text);
                    break;
                }
                case 6: {
                    if (pick(2) == 0) {
                        const bool value = pick(2) == 0;
                        ASSERT_EQ(archive->AddBool(key.data(), length, value), STATUS_OK);
                        place(key, value);
                    } else {
                        ASSERT_EQ(archive->AddNull(key.data(), length), STATUS_OK);
                        place(key, nullptr);
                    }
                    break;
                }
                default: {
                    // Zero to three elements. An empty vector may hand over a null pointer, which
                    // the archive has to accept with a count of 0.
                    std::vector<double> values(pick(4));
                    for (double& value : values) value = doubles[pick(doubles.size())];
                    ASSERT_EQ(archive->AddArray(key.data(), length, TYPE_ARRAY_DOUBLE,
                                                values.data(), values.size()),
                              STATUS_OK);
                    place(key, values);
                    break;
                }
            }
        }
        // The scopes still open are folded into the tree innermost first. The archive gets no
        // matching EndScope calls, because closing it has to do the same by itself.
        while (!open.empty()) {
            Open closed = std::move(open.back());
            open.pop_back();
            place(closed.key, std::move(closed.value));
        }
        // The library keeps object members in a map sorted by key, so its order is the one the
        // archive must produce. Its dump ends without a newline, which is added here.
        EXPECT_EQ(ClosedText(archive.Get()), root.dump(4) + "\n");
    }
}

// Documents written one after another, long and short, in key order and out
// of it: each is what the JSON library writes, whatever memory the one
// before left to the next.
TEST(JsonOutputArchiveText, DocumentsOfEveryLengthOneAfterAnother) {
    using Json = nlohmann::json;
    // Long documents alternate with very short and empty ones, so that a short one follows a long
    // one and the other way round.
    const struct {
        std::size_t members;
        bool reversed;
    } documents[] = {{4000, false}, {3, false}, {9000, true},   {0, false},
                     {4000, true},  {2, true},  {12000, false}, {4000, false}};
    for (std::size_t index = 0; index < std::size(documents); ++index) {
        const auto& document = documents[index];
        SCOPED_TRACE("document " + std::to_string(index));
        auto archive = MakeOutputArchive();
        Json root = {{"Format", "Test Format"}, {"Version", 7}, {"Version String", "1.2.3"}};
        for (std::size_t member = 0; member < document.members; ++member) {
            // Forward runs count from 0 to members - 1, reversed ones from members down to 1. With
            // 2 members reversed, the keys are m100002 and then m100001.
            const std::size_t number = document.reversed ? document.members - member : member;
            // Adding 100000 gives all numbers six digits, so byte order equals numeric order.
            // Without it "m10" would sort before "m9", and the forward run would no longer arrive
            // in key order.
            const std::string key = std::to_string(100000 + number).insert(0, 1, 'm');
            // Length and letter depend on the document: document 2 writes 22 times "c". Text left
            // over from another document would therefore show up in the comparison.
            const std::string text = std::string(index + 20, 'a' + static_cast<char>(index));
            ASSERT_EQ(archive->AddString(key.data(), key.size(), text.data(), text.size()),
                      STATUS_OK);
            root[key] = text;
        }
        EXPECT_EQ(ClosedText(archive.Get()), root.dump(4) + "\n");
    }
}

// The first callback brings an archive into a state, the second makes the one call under test,
// whose status is compared.
struct StatusCase {
    const char* name;
    std::function<void(IOutputArchive*)> prepare;
    std::function<Status(IOutputArchive*)> call;
    Status expected;
};

TEST(JsonOutputArchiveStatus, ArgumentAndStateErrorsChangeNothing) {
    auto nothing = [](IOutputArchive*) {};
    auto intoArray = [](IOutputArchive* a) { ASSERT_EQ(a->BeginArrayScope("l", 1), STATUS_OK); };
    auto closed = [](IOutputArchive* a) { ASSERT_EQ(a->Close(), STATUS_OK); };
    const std::int32_t ints[] = {1, 2};
    InterfacePtr<VariantDouble> variant;
    variant.Attach(new VariantDouble);
    InterfacePtr<VariantDouble> plain;
    plain.Attach(new VariantDouble);
    // This one does not answer as serialisable, so adding it must fail before anything of it is
    // written.
    plain->answersSerializable = false;
    // Some cases break two rules at once and so fix which check comes first. At the root,
    // AppendIntegral with TYPE_DOUBLE reports the type and not the place, and AppendVariant
    // reports the unserialisable variant. After closing, the state wins: AddIntegral with
    // TYPE_FLOAT then gives STATUS_INVALID_OPERATION. The last two cases are no errors: ending a
    // scope at the root and closing twice both return STATUS_OK.
    const std::vector<StatusCase> cases = {
        {"null key", nothing, [](IOutputArchive* a) { return a->AddNull(nullptr, 3); },
         STATUS_INVALID_ARGUMENT},
        {"empty key", nothing, [](IOutputArchive* a) { return a->AddBool("k", 0, true); },
         STATUS_INVALID_ARGUMENT},
        {"scope without key", nothing, [](IOutputArchive* a) { return a->BeginObjectScope("", 0); },
         STATUS_INVALID_ARGUMENT},
        {"integral of a float type", nothing,
         [](IOutputArchive* a) { return a->AddIntegral("k", 1, TYPE_FLOAT, 1); },
         STATUS_INVALID_ARGUMENT},
        {"integral of bool type in an array", intoArray,
         [](IOutputArchive* a) { return a->AppendIntegral(TYPE_BOOL, 1); },
         STATUS_INVALID_ARGUMENT},
        {"element type checked before placement", nothing,
         [](IOutputArchive* a) { return a->AppendIntegral(TYPE_DOUBLE, 1); },
         STATUS_INVALID_ARGUMENT},
        {"floating point of an integer type", nothing,
         [](IOutputArchive* a) { return a->AddFloatingPointNumber("k", 1, TYPE_INT32, 1); },
         STATUS_INVALID_ARGUMENT},
        {"null string", nothing, [](IOutputArchive* a) { return a->AddString("k", 1, nullptr, 0); },
         STATUS_INVALID_ARGUMENT},
        {"array of a scalar type", nothing,
         [&](IOutputArchive* a) { return a->AddArray("k", 1, TYPE_INT32, ints, 2); },
         STATUS_INVALID_ARGUMENT},
        {"array of the interface type", nothing,
         [&](IOutputArchive* a) { return a->AddArray("k", 1, TYPE_INTERFACE, ints, 1); },
         STATUS_INVALID_ARGUMENT},
        {"array of string arrays", nothing,
         [&](IOutputArchive* a) { return a->AddArray("k", 1, TYPE_ARRAY_STRING, ints, 1); },
         STATUS_INVALID_ARGUMENT},
        {"array elements missing", nothing,
         [](IOutputArchive* a) { return a->AddArray("k", 1, TYPE_ARRAY_INT32, nullptr, 2); },
         STATUS_INVALID_ARGUMENT},
        {"element at the root", nothing, [](IOutputArchive* a) { return a->AppendBool(true); },
         STATUS_INVALID_OPERATION},
        {"element array in an object", nothing,
         [&](IOutputArchive* a) { return a->AppendArray(TYPE_ARRAY_INT32, ints, 2); },
         STATUS_INVALID_OPERATION},
        {"null variant", nothing, [](IOutputArchive* a) { return a->AddVariant("k", 1, nullptr); },
         STATUS_INVALID_ARGUMENT},
        {"variant without a key", nothing,
         [&](IOutputArchive* a) { return a->AddVariant(nullptr, 0, variant.Get()); },
         STATUS_INVALID_ARGUMENT},
        {"variant that cannot serialise", nothing,
         [&](IOutputArchive* a) { return a->AddVariant("k", 1, plain.Get()); }, STATUS_ERROR},
        {"element variant at the root", nothing,
         [&](IOutputArchive* a) { return a->AppendVariant(variant.Get()); },
         STATUS_INVALID_OPERATION},
        {"element variant that cannot serialise, at the root", nothing,
         [&](IOutputArchive* a) { return a->AppendVariant(plain.Get()); }, STATUS_ERROR},
        {"save while open", nothing, [](IOutputArchive* a) { return a->SaveToFile("x", 1); },
         STATUS_INVALID_OPERATION},
        {"save to variant while open", nothing,
         [&](IOutputArchive* a) { return a->SaveToVariant(0, 0, variant.Get()); },
         STATUS_INVALID_OPERATION},
        {"write after close", closed, [](IOutputArchive* a) { return a->AddNull("k", 1); },
         STATUS_INVALID_OPERATION},
        {"typed write after close", closed,
         [](IOutputArchive* a) { return a->AddIntegral("k", 1, TYPE_FLOAT, 1); },
         STATUS_INVALID_OPERATION},
        {"scope after close", closed, [](IOutputArchive* a) { return a->BeginArrayScope("k", 1); },
         STATUS_INVALID_OPERATION},
        {"end scope after close", closed, [](IOutputArchive* a) { return a->EndScope(); },
         STATUS_INVALID_OPERATION},
        {"variant after close", closed,
         [&](IOutputArchive* a) { return a->AddVariant("k", 1, variant.Get()); },
         STATUS_INVALID_OPERATION},
        {"save without path", closed, [](IOutputArchive* a) { return a->SaveToFile(nullptr, 4); },
         STATUS_INVALID_ARGUMENT},
        {"save to an empty path", closed, [](IOutputArchive* a) { return a->SaveToFile("x", 0); },
         STATUS_INVALID_ARGUMENT},
        {"save to a null variant", closed,
         [](IOutputArchive* a) { return a->SaveToVariant(0, 0, nullptr); },
         STATUS_INVALID_ARGUMENT},
        {"end scope at the root", nothing, [](IOutputArchive* a) { return a->EndScope(); },
         STATUS_OK},
        {"close twice", closed, [](IOutputArchive* a) { return a->Close(); }, STATUS_OK},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto archive = MakeOutputArchive();
        c.prepare(archive.Get());
        // A second archive goes through the same preparation but not the call, so its text is what
        // the first must still produce. Preparations that close the archive work too, since
        // closing again is allowed.
        const std::string before = [&] {
            auto reference = MakeOutputArchive();
            c.prepare(reference.Get());
            return ClosedText(reference.Get());
        }();
        EXPECT_EQ(c.call(archive.Get()), c.expected);
        EXPECT_EQ(ClosedText(archive.Get()), before);
    }
    // The refused calls that were given this variant, SaveToVariant among them, must not have
    // stored a text in it.
    EXPECT_FALSE(variant->textSet);
}

TEST(JsonOutputArchiveStatus, CurrentScopeIsReportedOpenOrClosed) {
    auto archive = MakeOutputArchive();
    // Both start as the opposite of the expected answer, so a call that returned STATUS_OK without
    // writing its result would be noticed.
    bool isObject = false, isArray = true;
    EXPECT_EQ(archive->IsCurrentObject(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(archive->IsCurrentArray(nullptr), STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(archive->IsCurrentObject(&isObject), STATUS_OK);
    ASSERT_EQ(archive->IsCurrentArray(&isArray), STATUS_OK);
    EXPECT_TRUE(isObject);
    EXPECT_FALSE(isArray);
    ASSERT_EQ(archive->BeginArrayScope("l", 1), STATUS_OK);
    ASSERT_EQ(archive->IsCurrentObject(&isObject), STATUS_OK);
    ASSERT_EQ(archive->IsCurrentArray(&isArray), STATUS_OK);
    EXPECT_FALSE(isObject);
    EXPECT_TRUE(isArray);
    // The array scope is still open at this point. Closing ends it, and from then on the root
    // object is the one reported.
    ASSERT_EQ(archive->Close(), STATUS_OK);
    ASSERT_EQ(archive->IsCurrentObject(&isObject), STATUS_OK);
    ASSERT_EQ(archive->IsCurrentArray(&isArray), STATUS_OK);
    EXPECT_TRUE(isObject);
    EXPECT_FALSE(isArray);
}

TEST(JsonOutputArchiveVariant, VariantWritesIntoItsOwnScope) {
    InterfacePtr<VariantDouble> variant;
    variant.Attach(new VariantDouble);
    // Writes its member without opening a scope: AddVariant and AppendVariant supply the
    // surrounding object, as the expected text shows.
    variant->serialize = [](IOutputArchive* a) {
        EXPECT_EQ(a->AddString("Type", 4, "X", 1), STATUS_OK);
        return STATUS_OK;
    };
    InterfacePtr<VariantDouble> failing;
    failing.Attach(new VariantDouble);
    // Fails after writing, leaving one scope of its own open.
    failing->serialize = [](IOutputArchive* a) {
        EXPECT_EQ(a->AddNull("before", 6), STATUS_OK);
        EXPECT_EQ(a->BeginArrayScope("open", 4), STATUS_OK);
        return STATUS_NOT_IMPLEMENTED;
    };

    auto archive = MakeOutputArchive();
    EXPECT_EQ(archive->AddVariant("v", 1, variant.Get()), STATUS_OK);
    // The callback's own status comes back unchanged. What it wrote stays in "f", and the array it
    // left open is ended with it, so "l" below lands in the root and not inside "open".
    EXPECT_EQ(archive->AddVariant("f", 1, failing.Get()), STATUS_NOT_IMPLEMENTED);
    ASSERT_EQ(archive->BeginArrayScope("l", 1), STATUS_OK);
    EXPECT_EQ(archive->AppendVariant(variant.Get()), STATUS_OK);
    // In an array a variant needs no key and is appended, so both calls give the same kind of
    // element.
    EXPECT_EQ(archive->AddVariant(nullptr, 0, variant.Get()), STATUS_OK);
    EXPECT_EQ(archive->EndScope(), STATUS_OK);
    EXPECT_EQ(ClosedText(archive.Get()),
              "{\n"
              "    \"Format\": \"Test Format\",\n"
              "    \"Version\": 7,\n"
              "    \"Version String\": \"1.2.3\",\n"
              "    \"f\": {\n        \"before\": null,\n        \"open\": []\n    },\n"
              "    \"l\": [\n"
              "        {\n            \"Type\": \"X\"\n        },\n"
              "        {\n            \"Type\": \"X\"\n        }\n"
              "    ],\n"
              "    \"v\": {\n        \"Type\": \"X\"\n    }\n"
              "}\n");
}

TEST(JsonOutputArchiveRobustness, NestingIsBoundedAndACyclicVariantFails) {
    auto archive = MakeOutputArchive();
    std::size_t opened = 0;
    while (archive->BeginObjectScope("n", 1) == STATUS_OK) ++opened;
    // The root object counts as a level. With a limit of 4, for example, three scopes could be
    // opened.
    EXPECT_EQ(opened + 1, abi::ZU_IMPL_NAMESPACE::kMaxDocumentDepth);
    EXPECT_EQ(archive->BeginArrayScope("n", 1), STATUS_ERROR);
    const std::int32_t ints[] = {1};
    // An array of values takes a level and is refused here, while the plain null below takes none
    // and is accepted. The refused calls leave the archive usable.
    EXPECT_EQ(archive->AddArray("n", 1, TYPE_ARRAY_INT32, ints, 1), STATUS_ERROR);
    EXPECT_EQ(archive->AddNull("leaf", 4), STATUS_OK);
    EXPECT_FALSE(ClosedText(archive.Get()).empty());

    // A variant that writes itself inside itself, as an object graph with a
    // cycle would, ends with an error instead of exhausting the stack.
    InterfacePtr<VariantDouble> cyclic;
    cyclic.Attach(new VariantDouble);
    VariantDouble* self = cyclic.Get();
    // A plain pointer is captured because the object itself holds this callback; an owning one
    // would keep the object alive for good. Each call nests one level deeper until AddVariant hits
    // the depth limit, and that error is returned through all the levels.
    cyclic->serialize = [self](IOutputArchive* a) { return a->AddVariant("Data", 4, self); };
    auto second = MakeOutputArchive();
    EXPECT_EQ(second->AddVariant("v", 1, cyclic.Get()), STATUS_ERROR);
    EXPECT_NE(ClosedText(second.Get()), "");
}

TEST(JsonOutputArchiveRobustness, InvalidUtf8FailsOnlyWhenSaved) {
    auto archive = MakeOutputArchive();
    // 0xc3 announces a second byte that does not follow. Adding and closing both succeed; the
    // check comes with the save, and the target then receives no text.
    EXPECT_EQ(archive->AddString("bad", 3, "\xc3", 1), STATUS_OK);
    ASSERT_EQ(archive->Close(), STATUS_OK);
    InterfacePtr<VariantDouble> target;
    target.Attach(new VariantDouble);
    EXPECT_EQ(archive->SaveToVariant(0, 0, target.Get()), STATUS_ERROR);
    EXPECT_FALSE(target->textSet);

    auto badKey = MakeOutputArchive();
    EXPECT_EQ(badKey->AddNull("\xff", 1), STATUS_OK);
    ASSERT_EQ(badKey->Close(), STATUS_OK);
    // A key that is not UTF-8 has the same effect as such a value.
    EXPECT_EQ(badKey->SaveToVariant(0, 0, target.Get()), STATUS_ERROR);
}

// Text that is not UTF-8 keeps a document from being saved only while it is
// part of the document: a later value under the same key takes it out,
// wherever the member stands and however its object is ordered.
TEST(JsonOutputArchiveRobustness, InvalidUtf8CountsOnlyWhileItIsPartOfTheDocument) {
    // One document, written by the callback into an archive with the given version string, and
    // whether it can be saved.
    struct Utf8Case {
        const char* name;
        std::function<void(IOutputArchive*)> write;
        bool saves;
        std::string_view inDocument;  // saved documents: a piece of their text
        std::string_view versionString = "1.2.3";
    };
    // 0xc3 must be followed by a byte from 0x80 to 0xbf, and "(" is 0x28, so these two bytes are
    // not UTF-8.
    const auto bad = [](IOutputArchive* a, const char* key) {
        EXPECT_EQ(a->AddString(key, std::strlen(key), "\xc3(", 2), STATUS_OK);
    };
    const auto good = [](IOutputArchive* a, const char* key) {
        EXPECT_EQ(a->AddString(key, std::strlen(key), "ok", 2), STATUS_OK);
    };
    // The first three cases differ in what the later write hits. Replacing "k" removes the bad
    // text, even after "b" and "a" have arrived out of order, whereas replacing "b" leaves "k" bad
    // and the document unsaveable.
    const Utf8Case cases[] = {
        {"replaced as the last member", [&](IOutputArchive* a) { bad(a, "k"), good(a, "k"); }, true,
         "\"k\": \"ok\""},
        {"replaced after members out of order",
         [&](IOutputArchive* a) { bad(a, "k"), good(a, "b"), good(a, "a"), good(a, "k"); }, true,
         "\"k\": \"ok\""},
        {"kept when another key is replaced",
         [&](IOutputArchive* a) { bad(a, "k"), good(a, "b"), good(a, "a"), good(a, "b"); }, false,
         ""},
        {"in a nested object whose members change places",
         [&](IOutputArchive* a) {
             // "z" is written before "y" but sorts after it, so the bad member changes its
             // position. The knowledge that it is bad has to move with it.
             EXPECT_EQ(a->BeginObjectScope("o", 1), STATUS_OK);
             bad(a, "z");
             good(a, "y");
             EXPECT_EQ(a->EndScope(), STATUS_OK);
         },
         false, ""},
        {"a nested object that is replaced",
         [&](IOutputArchive* a) {
             // Here the whole object is replaced by a string under the same key, so the bad text
             // nested inside it no longer counts.
             EXPECT_EQ(a->BeginObjectScope("o", 1), STATUS_OK);
             good(a, "z");
             bad(a, "y");
             EXPECT_EQ(a->EndScope(), STATUS_OK);
             good(a, "o");
         },
         true, "\"o\": \"ok\""},
        {"a key replaced in a sorted object",
         [&](IOutputArchive* a) {
             // A new value does not help when the key itself is at fault: the key stays in the
             // document, which therefore cannot be saved.
             EXPECT_EQ(a->AddNull("\xff", 1), STATUS_OK);
             good(a, "\xff");
         },
         false, ""},
        {"an element of an array",
         [&](IOutputArchive* a) {
             EXPECT_EQ(a->BeginArrayScope("list", 4), STATUS_OK);
             // 0x80 can continue a UTF-8 sequence but not begin one.
             EXPECT_EQ(a->AppendString("\x80", 1), STATUS_OK);
         },
         false, ""},
        {"the header's version string replaced by a member",
         [&](IOutputArchive* a) { good(a, "Version String"); }, true, "\"Version String\": \"ok\"",
         "\xe2\x82"},
        {"the header's version string", [&](IOutputArchive* a) { good(a, "a"); }, false, "",
         "\xe2\x82"},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases pass the first two bytes of a three-byte sequence as version string. The
        // header then blocks saving unless a member of the same name replaces it.
        auto archive = MakeOutputArchive(7, c.versionString);
        c.write(archive.Get());
        ASSERT_EQ(archive->Close(), STATUS_OK);
        InterfacePtr<VariantDouble> target;
        target.Attach(new VariantDouble);
        // The target must hold a text exactly when the save succeeds; a refused save leaves it
        // untouched.
        EXPECT_EQ(archive->SaveToVariant(0, 0, target.Get()), c.saves ? STATUS_OK : STATUS_ERROR);
        EXPECT_EQ(target->textSet, c.saves);
        if (c.saves) {
            EXPECT_NE(target->text.find(c.inDocument), std::string::npos) << target->text;
            EXPECT_TRUE(nlohmann::json::accept(target->text));
        }
    }
}

using JsonOutputArchiveFile = TemporaryFolder;

Status SaveTo(IOutputArchive* archive, const std::string& path) {
    return archive->SaveToFile(path.data(), path.size());
}

TEST_F(JsonOutputArchiveFile, SavesTheDocumentTextAndReplacesAnOldFile) {
    const auto path = (m_folder / "doc.json").string();
    // Longer than the new document, so that an old tail left in the file would make the comparison
    // fail.
    WriteFile(path, "an older and much longer content than the new document has");
    auto archive = MakeOutputArchive();
    ASSERT_EQ(archive->AddString("name", 4, "\xc3\xa9t\xc3\xa9", 6), STATUS_OK);
    const std::string text = ClosedText(archive.Get());
    ASSERT_EQ(SaveTo(archive.Get(), path), STATUS_OK);
    EXPECT_EQ(ReadFile(path), AsSavedInFile(text));
    // Saving does not use up a closed archive: a second save, now over its own output, must give
    // the same file.
    ASSERT_EQ(SaveTo(archive.Get(), path), STATUS_OK);
    EXPECT_EQ(ReadFile(path), AsSavedInFile(text));
    // The document is the one entry in the folder, so neither save left a helper file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder),
                            std::filesystem::directory_iterator()),
              1);
}

#if !defined(_WIN32)
// Symbolic links need a privilege on Windows, and its C++ run time makes none.
TEST_F(JsonOutputArchiveFile, SavesThroughALinkIntoTheLinkedFile_LinuxOnly) {
    const auto path = (m_folder / "doc.json").string();
    WriteFile(path, "an older document");
    // Through a link, the file linked to is replaced and the link kept.
    const auto link = m_folder / "link.json";
    std::filesystem::create_symlink(path, link);
    // Version 8 and not the usual 7, so the text differs from what a default archive would write.
    auto other = MakeOutputArchive(8);
    const std::string otherText = ClosedText(other.Get());
    ASSERT_EQ(SaveTo(other.Get(), link.string()), STATUS_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(path), otherText);
}

TEST_F(JsonOutputArchiveFile, SavingAFileWithASecondNameChangesBothNames_LinuxOnly) {
    const auto path = (m_folder / "doc.json").string();
    WriteFile(path, "an older document, longer than the new one");
    const auto secondName = m_folder / "second.json";
    // Both names now refer to one file. Putting a new file in the place of "doc.json" would leave
    // the old text under the second name and drop the link count to 1, so the checks below demand
    // that the existing file takes the new content.
    std::filesystem::create_hard_link(path, secondName);
    auto archive = MakeOutputArchive(8);
    const std::string text = ClosedText(archive.Get());
    ASSERT_EQ(SaveTo(archive.Get(), path), STATUS_OK);
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_EQ(ReadFile(secondName), text);
    EXPECT_EQ(std::filesystem::hard_link_count(secondName), 2u);
}
#endif

TEST_F(JsonOutputArchiveFile, FailedSavesReportErrorAndKeepThePreviousDocument) {
    const auto path = (m_folder / "doc.json").string();
    const std::string previous = "{\"Version\": 1}\n";
    WriteFile(path, previous);

    auto unserialisable = MakeOutputArchive();
    // The first two bytes of a three-byte sequence. The save has to fail before the existing file
    // loses its content.
    ASSERT_EQ(unserialisable->AddString("bad", 3, "\xe2\x82", 2), STATUS_OK);
    ASSERT_EQ(unserialisable->Close(), STATUS_OK);
    EXPECT_EQ(SaveTo(unserialisable.Get(), path), STATUS_ERROR);
    EXPECT_EQ(ReadFile(path), previous);

    auto archive = MakeOutputArchive();
    ASSERT_EQ(archive->Close(), STATUS_OK);
    const std::filesystem::path folderTarget = m_folder / "folder";
    std::filesystem::create_directory(folderTarget);
    // A folder that does not exist, a path that is itself a folder, a name with a zero byte
    // inside, and a name that is not UTF-8. The length 9 keeps the zero byte in the string;
    // without it the name would end at "doc".
    for (const std::string& target :
         {(m_folder / "missing" / "doc.json").string(), folderTarget.string(),
          std::string("doc\0.json", 9), m_folder.string() + "/bad\xff.json"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(SaveTo(archive.Get(), target), STATUS_ERROR);
    }
    // The failed save must not have removed the folder or put a file in its place. With "doc.json"
    // it makes up the two entries counted below.
    EXPECT_TRUE(std::filesystem::is_directory(folderTarget));
    EXPECT_EQ(ReadFile(path), previous);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder),
                            std::filesystem::directory_iterator()),
              2);

    // A device that refuses the bytes: the failed write is reported.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(SaveTo(archive.Get(), "/dev/full"), STATUS_ERROR);
    }
}

}  // namespace
}  // namespace zu::common::test
