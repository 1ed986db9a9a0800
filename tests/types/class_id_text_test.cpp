/*
 * Checks the text form of class ids in both directions. FormatClassId turns a UUID into dashed
 * groups of hex digits and ParseClassId reads such text back. Both must follow one rule for an id
 * to survive the round trip: the GUID variant, told by byte 8, has its first three groups
 * byte-reversed in the text. Text that cannot be read gives the nil id in place of an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "types/ClassIdText.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

using abi::ZU_IMPL_NAMESPACE::FormatClassId;
using abi::ZU_IMPL_NAMESPACE::ParseClassId;

TEST(ClassIdText, LibraryIdsAreWrittenInByteOrder) {
    EXPECT_EQ(FormatClassId(abi::IImageBuffer::IID), "040eb7c7-6b88-5256-b06c-f5ab3003bf8b");
    EXPECT_EQ(FormatClassId(abi::IVariant::IID), "0a3929f3-009e-5689-945c-24e70fecc5c2");
    EXPECT_EQ(FormatClassId(UUID{}), "00000000-0000-0000-0000-000000000000");
}

TEST(ClassIdText, GuidVariantIdsHaveTheirFirstGroupsByteReversed) {
    struct Case {
        std::uint8_t byte8;
        const char* text;
    };
    // Only 110 in the top bits of byte 8 is the GUID variant: 0xc0 to 0xdf.
    for (const Case& c : {Case{0xc0, "44332211-6655-8877-c001-0a0b0c0d0e0f"},
                          Case{0xdf, "44332211-6655-8877-df01-0a0b0c0d0e0f"},
                          Case{0xbf, "11223344-5566-7788-bf01-0a0b0c0d0e0f"},
                          Case{0xe0, "11223344-5566-7788-e001-0a0b0c0d0e0f"}}) {
        SCOPED_TRACE(c.text);
        // The groups are the same in the four cases, so byte 8 alone decides: with 0xc0 (1100
        // 0000) 0x11223344 is written 44332211, with 0xbf (1011 1111) it stays 11223344.
        const UUID id =
            UUID::FromGroups(0x11223344, 0x5566, 0x7788, c.byte8, 0x01, 0x0a0b, 0x0c0d0e0f);
        EXPECT_EQ(FormatClassId(id), c.text);
        EXPECT_EQ(ParseClassId(c.text), id);
    }
}

TEST(ClassIdText, ReadsEitherCaseAndOptionalBraces) {
    const UUID expected = abi::IImageBuffer::IID;
    // The braces are independent of each other: the last two texts have just one and still parse.
    for (const char* text :
         {"040eb7c7-6b88-5256-b06c-f5ab3003bf8b", "040EB7C7-6B88-5256-B06C-F5AB3003BF8B",
          "{040eb7c7-6b88-5256-b06c-f5ab3003bf8b}", "{040eb7c7-6b88-5256-b06c-F5AB3003bf8b",
          "040eb7c7-6b88-5256-b06c-f5ab3003bf8b}"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseClassId(text), expected);
    }
}

TEST(ClassIdText, AnythingElseIsTheNilId) {
    // The entry built with an explicit length of 36 keeps its trailing NUL: the length is right,
    // so the text must fail on the character itself.
    const std::vector<std::string> texts = {
        "",
        "040eb7c7-6b88-5256-b06c-f5ab3003bf8",    // 35 characters
        "040eb7c7-6b88-5256-b06c-f5ab3003bf8bb",  // 37
        "040eb7c7-6b88-5256-b06c-f5ab3003bf8g",   // a letter g
        "040eb7c7+6b88-5256-b06c-f5ab3003bf8b",   // a dash out of place
        "040eb7c76-b88-5256-b06c-f5ab3003bf8b",
        "{{040eb7c7-6b88-5256-b06c-f5ab3003bf8b}",  // two braces
        "040eb7c7-6b88-5256-b06c-f5ab3003bf8b}}",
        " 040eb7c7-6b88-5256-b06c-f5ab3003bf8b",
        std::string("040eb7c7-6b88-5256-b06c-f5ab3003bf8\0", 36),
        "{}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseClassId(text), UUID{});
    }
}

}  // namespace
}  // namespace zu::common::test
