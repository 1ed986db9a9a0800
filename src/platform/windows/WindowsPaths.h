#pragma once

// The forms of a path that the file functions are given: devices told apart
// from files, and every file path in its extended form, which is not bound to
// MAX_PATH.

#include "platform/windows/WindowsApi.h"

#include <string>
#include <string_view>

namespace zu::common::platform {

// Whether `name`, the last part of a path, names one of the devices that
// Windows finds in every folder: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9
// (also with the digits ¹, ² and ³), CONIN$ and CONOUT$, in any case, with
// or without an extension ("aux.json", "Com1.txt") and blanks before it.
inline bool IsReservedDeviceName(std::wstring_view name) {
    name = name.substr(0, name.find_first_of(L".:"));
    while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
    std::wstring base;
    for (const wchar_t c : name) base.push_back(c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (base == device) return true;
    if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0))
        return false;
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
           digit == L'\u00B3';
}

enum class PathKind {
    File,            // `extended` is the path's extended form
    ExplicitDevice,  // the path names a device in its own form ("\\.\COM1"), kept as it is
    ReservedDevice,  // the path's last part is a device's name ("aux.json")
    Invalid,         // the path cannot be made absolute
};

// What `path` names, and in `extended` the form the file functions take:
// an absolute path with "\\?\" before it ("\\?\UNC\" for a share's), in
// which "." and ".." are resolved and "/" is "\". A path that already has
// "\\?\" is taken as it is, without any of these rules.
inline PathKind ExtendedPath(const std::wstring& path, std::wstring& extended) {
    auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && isSeparator(path[3]) &&
        (path[2] == L'?' || path[2] == L'.')) {
        extended = path;
        return path[2] == L'?' ? PathKind::File : PathKind::ExplicitDevice;
    }
    const std::size_t separator = path.find_last_of(L"\\/:");
    const std::wstring_view name =
        std::wstring_view(path).substr(separator == std::wstring::npos ? 0 : separator + 1);
    if (IsReservedDeviceName(name)) return PathKind::ReservedDevice;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return PathKind::Invalid;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return PathKind::Invalid;
    full.resize(length);
    // The system's own rule may know a device that the list above does not.
    if (full.compare(0, 4, L"\\\\.\\") == 0) return PathKind::ReservedDevice;
    extended =
        full.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
    return PathKind::File;
}

}  // namespace zu::common::platform
