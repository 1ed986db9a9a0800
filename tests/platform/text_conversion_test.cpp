/*
 * Checks Utf8ToUtf16 and Utf16ToUtf8 against a slow, simple model of both encodings. For UTF-8, a
 * generator runs through byte sequences, the table of well-formed forms decides what each one
 * means, and the converter's result must equal the model's UTF-16 and convert back. For UTF-16, a
 * surrogate check gives the expected code points, and the table decodes the bytes the converter
 * produced. The helpers report a mismatch themselves and return false, so the long loops stop at
 * the first one. Fixed cases at the end cover long texts and embedded zeros.
 */
#include "support/WideText.h"
#include "zu/common/api/TextConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zu::common {
namespace {

using Unit = WideString::value_type;

// The well-formed byte sequences of UTF-8, one row per form: the range each
// byte of the form may take.
struct ByteRange {
    unsigned low;
    unsigned high;
    bool Holds(unsigned char byte) const { return byte >= low && byte <= high; }
};
struct Form {
    std::size_t length;
    // Only the first length entries count; the rest are zero and are not read.
    ByteRange bytes[4];
};
// The narrowed second bytes keep out what the lead alone would let through: E0 from A0 and F0 from
// 90 bar overlong forms, ED up to 9F bars surrogates (ED 9F BF is U+D7FF), and F4 up to 8F ends at
// U+10FFFF. C0, C1 and F5 to FF start no form.
constexpr Form kWellFormedUtf8[] = {
    {1, {{0x00, 0x7F}}},
    {2, {{0xC2, 0xDF}, {0x80, 0xBF}}},
    {3, {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},
    {3, {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

// The form each lead byte starts, or null: the table's first column.
const std::array<const Form*, 256> kFormOfLead = [] {
    // Leads without a row stay null. The pointers refer to the static table, so they remain valid
    // after the lambda returns.
    std::array<const Form*, 256> forms{};
    for (const Form& form : kWellFormedUtf8) {
        for (unsigned lead = form.bytes[0].low; lead <= form.bytes[0].high; ++lead) {
            forms[lead] = &form;
        }
    }
    return forms;
}();

// The code points of text by the table; false when it is ill-formed.
bool DecodeByTable(std::string_view text, std::u32string& codePoints) {
    // The payload bits of a lead byte, by sequence length less one.
    static constexpr unsigned kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
    codePoints.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const Form* form = kFormOfLead[lead];
        // The length is checked before any later byte is read, so a sequence cut off by the end of
        // the text counts as ill-formed.
        if (form == nullptr || text.size() - at < form->length) return false;
        char32_t codePoint = lead & kLeadBits[form->length - 1];
        for (std::size_t i = 1; i < form->length; ++i) {
            const auto byte = static_cast<unsigned char>(text[at + i]);
            if (!form->bytes[i].Holds(byte)) return false;
            // For E2 82 AC the lead leaves 2, the second byte makes it 0x82 and the third 0x20AC.
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        codePoints += codePoint;
        at += form->length;
    }
    return true;
}

// Replaces what units held, despite the name. The code points must come from DecodeByTable or be
// as valid, since surrogates and values above 0x10FFFF are not checked for.
void AppendUtf16(const std::u32string& codePoints, WideString& units) {
    units.clear();
    for (char32_t c : codePoints) {
        if (c < 0x10000) {
            units += static_cast<Unit>(c);
        } else {
            // For U+1F600 the offset is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            units += static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
}

std::string Hex(std::string_view bytes) {
    std::string text;
    // Two digits, a space and the terminating zero. The space after each byte also separates the
    // dump from the next word of a message.
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += digits;
    }
    return text;
}

std::string Hex(WideStringView units) {
    std::string text;
    char digits[6];
    for (Unit unit : units) {
        std::snprintf(digits, sizeof digits, "%04X ", static_cast<unsigned>(unit));
        text += digits;
    }
    return text;
}

// Checks one text against the table: a well-formed text converts to the
// UTF-16 of its code points and back to its own bytes, any other to nothing.
// False (after reporting) on a mismatch.
bool ConvertsAsTheTableSays(std::string_view text) {
    // Static so that their storage is reused from call to call, which means calls must not overlap
    // on several threads.
    static std::u32string codePoints;
    static WideString expected;
    const bool wellFormed = DecodeByTable(text, codePoints);
    if (wellFormed) {
        AppendUtf16(codePoints, expected);
    } else {
        // Still holds the text of an earlier call. Empty is also what the converter must give for
        // ill-formed text.
        expected.clear();
    }
    const WideString actual = Utf8ToUtf16(text);
    if (actual != expected) {
        ADD_FAILURE() << Hex(text) << "gave " << Hex(actual) << "instead of " << Hex(expected);
        return false;
    }
    // By now actual equals the model's UTF-16, so this tests the way back alone.
    if (wellFormed && Utf16ToUtf8(actual) != text) {
        ADD_FAILURE() << Hex(text) << "does not come back from " << Hex(actual);
        return false;
    }
    return true;
}

using ByteChoices = std::vector<std::vector<unsigned>>;

// Every sequence whose i-th byte is one of choices[i], after prefix.
bool EverySequenceConverts(const ByteChoices& choices, std::string_view prefix = {}) {
    const std::size_t length = choices.size();
    std::string text(prefix);
    text.resize(prefix.size() + length);
    std::vector<std::size_t> digit(length, 0);
    for (;;) {
        for (std::size_t i = 0; i < length; ++i) {
            text[prefix.size() + i] = static_cast<char>(choices[i][digit[i]]);
        }
        if (!ConvertsAsTheTableSays(text)) return false;
        // Digits that reach their limit go back to zero and carry into the next. With two choices
        // at each of two positions the order is 00, 10, 01, 11; then both wrap, i reaches length
        // and the run is over.
        std::size_t i = 0;
        while (i < length && ++digit[i] == choices[i].size()) digit[i++] = 0;
        if (i == length) return true;
    }
}

// Both ends are included.
std::vector<unsigned> Range(unsigned low, unsigned high) {
    std::vector<unsigned> values;
    for (unsigned v = low; v <= high; ++v) values.push_back(v);
    return values;
}

const std::vector<unsigned> kEveryByte = Range(0x00, 0xFF);

TEST(Utf8Validation, EveryOneAndTwoByteSequenceMatchesTheTable) {
    EXPECT_TRUE(EverySequenceConverts({kEveryByte}));
    EXPECT_TRUE(EverySequenceConverts({kEveryByte, kEveryByte}));
}

// Every three-byte sequence, in sixteen slices by the first byte so that the
// slices run side by side.
class Utf8ThreeByteValidation : public testing::TestWithParam<unsigned> {};

TEST_P(Utf8ThreeByteValidation, EverySequenceMatchesTheTable) {
    // Slice 15 starts at 240 and covers F0 to FF. Each slice checks 16 * 256 * 256 = 1,048,576
    // texts.
    const unsigned first = GetParam() * 16;
    EXPECT_TRUE(EverySequenceConverts({Range(first, first + 15), kEveryByte, kEveryByte}));
}

INSTANTIATE_TEST_SUITE_P(FirstBytes, Utf8ThreeByteValidation, testing::Range(0U, 16U),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             // Names run from x00 to xF0. They must be unique and made of letters,
                             // digits or underscores for GoogleTest to accept them.
                             char name[8];
                             std::snprintf(name, sizeof name, "x%X0", info.param);
                             return std::string(name);
                         });

TEST(Utf8Validation, FourByteRangesMatchTheTable) {
    // Every lead from F0 and every second byte, with later bytes at and
    // around the edges of the continuation range.
    const std::vector<unsigned> edges = {0x00, 0x7F, 0x80, 0x81, 0xBE, 0xBF, 0xC0, 0xFF};
    // 16 * 256 * 8 * 8 = 262,144 texts, where all four-byte combinations would be over four
    // billion.
    EXPECT_TRUE(EverySequenceConverts({Range(0xF0, 0xFF), kEveryByte, edges, edges}));
}

TEST(Utf8Validation, SequencesAtEveryOffsetOfAsciiRuns) {
    // The ASCII runs are read in blocks; a sequence must be found wherever it
    // falls in or after one, and a truncated one at the very end.
    const std::string ascii = "abcdefghijklmnopq";
    for (std::size_t offset = 0; offset <= ascii.size(); ++offset) {
        // The text ends right after the two bytes, so a lead that wants more is cut off by the
        // end.
        ASSERT_TRUE(EverySequenceConverts({kEveryByte, kEveryByte}, ascii.substr(0, offset)))
            << offset;
        // The last one lacks its fourth byte and runs into the letter a, so the whole text must be
        // refused.
        for (const std::string sequence : {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF0\x9F\x98"}) {
            ASSERT_TRUE(ConvertsAsTheTableSays(ascii.substr(0, offset) + sequence + ascii));
        }
    }
}

// Whether units pair every surrogate, and the code points they encode.
std::optional<std::u32string> CodePointsOf(WideStringView units) {
    std::u32string codePoints;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // A pair is consumed whole below, so a low surrogate met here has no high one before it.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment skips the low
            // surrogate.
            codePoints += 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else {
            codePoints += unit;
        }
    }
    return codePoints;
}

// A well-formed text converts to bytes the table decodes to its code points;
// any other text converts to nothing.
bool ConvertsAsItsSurrogatesSay(WideStringView units) {
    const std::optional<std::u32string> codePoints = CodePointsOf(units);
    const std::string actual = Utf16ToUtf8(units);
    if (!codePoints) {
        if (actual.empty()) return true;
        ADD_FAILURE() << Hex(units) << "gave " << Hex(actual) << "instead of nothing";
        return false;
    }
    std::u32string decoded;
    // Also catches a well-formed text that was wrongly refused: nothing decodes to no code points,
    // which differs from those expected.
    if (!DecodeByTable(actual, decoded) || decoded != *codePoints) {
        ADD_FAILURE() << Hex(units) << "gave " << Hex(actual);
        return false;
    }
    return true;
}

TEST(Utf16Validation, EveryUnitAloneAndNextToEveryKindOfUnit) {
    // The values on either side of each change: from one to two bytes at 0x80, from two to three
    // at 0x800, and the ends of both surrogate ranges.
    const std::vector<Unit> kinds = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,
                                     0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    // The counter is wider than a unit, because a 16-bit one would wrap at 0xFFFF and never end
    // the loop.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const auto unit = static_cast<Unit>(u);
        ASSERT_TRUE(ConvertsAsItsSurrogatesSay(WideString(1, unit)));
        for (Unit other : kinds) {
            ASSERT_TRUE(ConvertsAsItsSurrogatesSay(WideString{unit, other}));
            ASSERT_TRUE(ConvertsAsItsSurrogatesSay(WideString{other, unit}));
        }
    }
}

// Of the 2048 * 2048 pairs only a high one followed by a low one is well-formed. Those 1,048,576
// are exactly the code points from U+10000 to U+10FFFF.
TEST(Utf16Validation, EveryPairOfSurrogates) {
    for (char32_t first = 0xD800; first <= 0xDFFF; ++first) {
        for (char32_t second = 0xD800; second <= 0xDFFF; ++second) {
            const WideString units{static_cast<Unit>(first), static_cast<Unit>(second)};
            ASSERT_TRUE(ConvertsAsItsSurrogatesSay(units));
        }
    }
}

TEST(TextConversion, ConvertsTextAndEdgeCases) {
    struct Case {
        std::string utf8;
        WideString utf16;
    };
    // Texts with an embedded zero are built with a length, since a plain literal would end at the
    // first zero.
    const Case cases[] = {
        {"abc", ZU_WIDE("abc")},
        {std::string("a\0b", 3), WideString(ZU_WIDE("a\0b"), 3)},
        {std::string(1, '\0'), WideString(1, 0)},
        {"\xC3\xA9t\xC3\xA9", ZU_WIDE("\u00E9t\u00E9")},
        {"\xE2\x82\xAC 1", ZU_WIDE("\u20AC 1")},
        {"\xF0\x9F\x98\x80", ZU_WIDE("\U0001F600")},
        {"\xF4\x8F\xBF\xBF", ZU_WIDE("\U0010FFFF")},
        {"\xEF\xBF\xBF", ZU_WIDE("\uFFFF")},
        {std::string(1000, 'x') + "\xC3\xA9" + std::string(1000, '\0'),
         WideString(1000, ZU_WIDE('x')) + ZU_WIDE("\u00E9") + WideString(1000, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << Hex(c.utf8);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << Hex(c.utf16);
    }
    // Empty text gives the same result as refused text, so a caller who must tell them apart has
    // to look at the input.
    EXPECT_EQ(Utf8ToUtf16({}), WideString());
    EXPECT_EQ(Utf16ToUtf8({}), std::string());
}

TEST(TextConversion, RefusesMalformedTextAnywhereInALongText) {
    const std::string ascii(100, 'p');
    const WideString wideAscii(100, ZU_WIDE('p'));
    // In order: a continuation byte alone, two overlong forms of the slash, a surrogate, a value
    // above U+10FFFF, a five-byte form and a lead with its second byte missing.
    const std::string badUtf8[] = {"\x80",         "\xC0\xAF",         "\xE0\x80\xAF",
                                   "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
                                   "\xC3"};
    for (const std::string& bad : badUtf8) {
        // Both ends of the text, and the last byte of the first eight and the one after it.
        for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, ascii.size()}) {
            const std::string text = ascii.substr(0, at) + bad + ascii.substr(at);
            // One bad sequence empties the whole result; the good text before it is not returned.
            EXPECT_EQ(Utf8ToUtf16(text), WideString()) << Hex(bad) << "at " << at;
        }
    }
    const Unit high = 0xD83D;
    const Unit low = 0xDE00;
    for (std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{4}, wideAscii.size()}) {
        for (Unit lone : {high, low}) {
            WideString text = wideAscii;
            // The neighbours are letters or the end of the text, so neither surrogate can find a
            // partner.
            text.insert(at, 1, lone);
            EXPECT_EQ(Utf16ToUtf8(text), std::string()) << Hex(WideStringView(&lone, 1)) << at;
        }
    }
}

}  // namespace
}  // namespace zu::common
