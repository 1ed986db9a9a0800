#pragma once

/// \file
/// Utf8ToUtf16() and Utf16ToUtf8(): strict conversion between UTF-8 and UTF-16.

#include <string>
#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Export.h"
#include "zu/common/api/WideString.h"

namespace zu::common {
inline namespace ZU_INLINE_NAMESPACE {

/// Strict conversions between UTF-8 and UTF-16: every code unit converts,
/// embedded zeros included. Text that is not well-formed (a stray or missing
/// continuation byte, an overlong form, an encoded surrogate, a value above
/// U+10FFFF, an unpaired surrogate) gives an empty result, as does an empty
/// text or any failure; nothing is replaced and nothing raises. Inputs longer
/// than 2147483647 code units are refused.
ZU_COMMON_EXPORT WideString Utf8ToUtf16(std::string_view text) noexcept;
/// UTF-16 to UTF-8 by the same rules as Utf8ToUtf16: an empty result for text
/// that is not well-formed (an unpaired surrogate), for empty text and for
/// any failure; never raises.
ZU_COMMON_EXPORT std::string Utf16ToUtf8(WideStringView text) noexcept;

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common
