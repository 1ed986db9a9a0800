#pragma once

/// \file
/// WideString and WideStringView: the wide text type of the platform (UTF-16).

#include <string>
#include <string_view>

namespace zu::common {

// Wide text is UTF-16 on every platform; the standard type that holds it is
// the platform's wide string where that is 16 bits wide.
#if defined(_WIN32)
/// UTF-16 text: std::wstring on Windows, std::u16string elsewhere.
using WideString = std::wstring;
/// A view of UTF-16 text: std::wstring_view on Windows, std::u16string_view
/// elsewhere.
using WideStringView = std::wstring_view;
#else
/// UTF-16 text: std::wstring on Windows, std::u16string elsewhere.
using WideString = std::u16string;
/// A view of UTF-16 text: std::wstring_view on Windows, std::u16string_view
/// elsewhere.
using WideStringView = std::u16string_view;
#endif

}  // namespace zu::common
