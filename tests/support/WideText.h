#pragma once

// A string or character literal of the library's wide character type, which
// is wchar_t on Windows and char16_t elsewhere: ZU_WIDE("text").
#if defined(_WIN32)
#define ZU_WIDE(literal) L##literal
#else
#define ZU_WIDE(literal) u##literal
#endif
