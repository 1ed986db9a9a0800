// Arbitrary bytes through the UTF-8 to UTF-16 conversion, and the same bytes
// read as UTF-16 units through the reverse conversion, held against the
// reference decoder: valid text converts to exactly the reference's units (or
// bytes) and back to the input; invalid text converts to nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "UnicodeReference.h"
#include "zu/common/api/TextConversion.h"

namespace {

using zu::common::WideString;
using zu::common::WideStringView;
using namespace zu::common::fuzz::unicode;

void CheckUtf8Input(std::string_view bytes) {
    const WideString converted = zu::common::Utf8ToUtf16(bytes);
    const auto points = DecodeUtf8(bytes);
    if (!points) {
        ZU_FUZZ_CHECK(converted.empty());  // invalid text converts to nothing
        return;
    }
    ZU_FUZZ_CHECK(converted == EncodeUtf16(*points));
    ZU_FUZZ_CHECK(zu::common::Utf16ToUtf8(converted) == bytes);
}

void CheckUtf16Input(WideStringView units) {
    const std::string converted = zu::common::Utf16ToUtf8(units);
    const auto points = DecodeUtf16(units);
    if (!points) {
        ZU_FUZZ_CHECK(converted.empty());  // invalid text converts to nothing
        return;
    }
    ZU_FUZZ_CHECK(converted == EncodeUtf8(*points));
    ZU_FUZZ_CHECK(zu::common::Utf8ToUtf16(converted) == units);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckUtf8Input(std::string_view(reinterpret_cast<const char*>(data), size));
    WideString units(size / 2, 0);
    std::memcpy(units.data(), data, units.size() * 2);
    CheckUtf16Input(units);
    return 0;
}
