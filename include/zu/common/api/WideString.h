#pragma once

#include <string>
#include <string_view>

namespace zu::common {

// Wide text is UTF-16 on every platform; the standard type that holds it is
// the platform's wide string where that is 16 bits wide.
#if defined(_WIN32)
using WideString = std::wstring;
using WideStringView = std::wstring_view;
#else
using WideString = std::u16string;
using WideStringView = std::u16string_view;
#endif

}  // namespace zu::common
