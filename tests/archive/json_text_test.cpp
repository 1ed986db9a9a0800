#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "archive/JsonText.h"

namespace zu::common::test {
namespace {

using abi::ZU_IMPL_NAMESPACE::IsPlainJsonText;
using abi::ZU_IMPL_NAMESPACE::WritePlainJsonString;

// Whether WritePlainJsonString takes text, and what it writes then.
bool WritesPlain(std::string_view text, std::string& written) {
    std::string room(text.size() + 2, '\0');
    char* end = WritePlainJsonString(room.data(), text);
    if (end == nullptr) return false;
    written.assign(room.data(), end);
    return true;
}

// Every byte value at every place of a text longer than two words: the text
// is taken exactly when no byte is a control character, a quote, a backslash
// or outside ASCII, and is then written as the JSON library writes it.
TEST(JsonText, PlainStringsAreWrittenAsTheJsonLibraryWritesThem) {
    for (std::size_t length : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 16u, 17u}) {
        for (std::size_t place = 0; place < (length == 0 ? 1 : length); ++place) {
            for (int value = 0; value < 256; ++value) {
                std::string text(length, 'a');
                const char byte = static_cast<char>(value);
                if (length != 0) text[place] = byte;
                const bool plain =
                    length == 0 || (value >= 0x20 && value < 0x80 && byte != '"' && byte != '\\');
                SCOPED_TRACE("length " + std::to_string(length) + ", byte " +
                             std::to_string(value) + " at " + std::to_string(place));
                ASSERT_EQ(IsPlainJsonText(text), plain);
                std::string written;
                ASSERT_EQ(WritesPlain(text, written), plain);
                if (plain) {
                    ASSERT_EQ(written, nlohmann::json(text).dump());
                }
            }
        }
    }
}

}  // namespace
}  // namespace zu::common::test
