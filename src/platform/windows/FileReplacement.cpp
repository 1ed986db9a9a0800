#include "platform/Platform.h"
#include "platform/SiblingName.h"
#include "platform/windows/WindowsApi.h"

#include <string>

namespace zu::common::platform {

namespace {

// Attributes a file keeps when it is replaced; read-only files are refused.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) noexcept : m_handle(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    HANDLE Get() const noexcept { return m_handle; }
    bool IsOpen() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle) noexcept {
        Close();
        m_handle = handle;
    }
    bool Close() noexcept {
        if (m_handle == INVALID_HANDLE_VALUE) return true;
        const bool closed = CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

bool WriteBytes(HANDLE file, const char* bytes, std::size_t count) noexcept {
    while (count > 0) {
        const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

// Writes the text as a text file: each line feed as carriage return and line
// feed.
bool WriteText(HANDLE file, std::string_view text) {
    std::string buffer;
    constexpr std::size_t kChunk = 1U << 16;
    buffer.reserve(2 * kChunk);
    while (!text.empty()) {
        const std::string_view part = text.substr(0, kChunk);
        text.remove_prefix(part.size());
        buffer.clear();
        for (const char c : part) {
            if (c == '\n') buffer.push_back('\r');
            buffer.push_back(c);
        }
        if (!WriteBytes(file, buffer.data(), buffer.size())) return false;
    }
    return true;
}

bool WriteInPlace(const std::wstring& path, std::string_view text) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return false;
    // Devices take no end of file; a disk file is cut to the new text.
    if (GetFileType(file.Get()) == FILE_TYPE_DISK && !SetEndOfFile(file.Get())) return false;
    return WriteText(file.Get(), text) && file.Close();
}

enum class Kind { Missing, ReplaceableFile, WriteInPlace, Refused };

// What a save may do with the file at `path`.
Kind Classify(const std::wstring& path, DWORD& attributes) {
    attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Kind::Missing : Kind::Refused;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return Kind::Refused;
    FileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return Kind::Refused;
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) return Kind::WriteInPlace;
    // Other names of the file keep sharing its content only when it is
    // written in place.
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file.Get(), &information) && information.nNumberOfLinks > 1)
        return Kind::WriteInPlace;
    return Kind::ReplaceableFile;
}

// The temporary name beside `name`, short enough in UTF-16 units and in
// UTF-8 bytes alike: file systems reached through a translation layer
// (network shares, emulators) count a name's bytes.
std::wstring TemporaryName(const std::wstring& name, std::uint64_t unique) {
    std::string bytes(ConvertUtf16ToUtf8(name.data(), name.size(), nullptr, 0), '\0');
    // A name that is not whole UTF-16 can only be counted in units.
    if (bytes.empty() ||
        ConvertUtf16ToUtf8(name.data(), name.size(), bytes.data(), bytes.size()) != bytes.size())
        return SiblingTemporaryName<wchar_t>(name, unique);
    const std::string shortened = SiblingTemporaryName<char>(bytes, unique);
    std::wstring units(ConvertUtf8ToUtf16(shortened.data(), shortened.size(), nullptr, 0), L'\0');
    ConvertUtf8ToUtf16(shortened.data(), shortened.size(), units.data(), units.size());
    return units;
}

bool Replace(const std::filesystem::path& path, std::string_view text) {
    const std::wstring target = path.native();
    const std::size_t separator = target.find_last_of(L"\\/:");
    const std::wstring name =
        separator == std::wstring::npos ? target : target.substr(separator + 1);
    if (name.empty()) return false;
    const std::wstring folder =
        separator == std::wstring::npos ? std::wstring() : target.substr(0, separator + 1);

    DWORD attributes = 0;
    const Kind kind = Classify(target, attributes);
    if (kind == Kind::Refused) return false;
    if (kind == Kind::WriteInPlace) return WriteInPlace(target, text);
    const bool existing = kind == Kind::ReplaceableFile;
    const DWORD kept = existing ? (attributes & kKeptAttributes) : 0;

    // Made exclusively, and shared with no one while the text is written.
    std::wstring temporary;
    FileHandle file(INVALID_HANDLE_VALUE);
    OfferFreshNumbers([&](std::uint64_t unique) {
        temporary = folder + TemporaryName(name, unique);
        file.Reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr));
        return !file.IsOpen() &&
               (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS);
    });
    // A folder that takes no new files may still hold a writable one.
    if (!file.IsOpen()) return existing && WriteInPlace(target, text);
    if (!WriteText(file.Get(), text) || !file.Close() ||
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        file.Close();
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool ReplaceFileWithText(const std::filesystem::path& path, std::string_view text) noexcept {
    try {
        return Replace(path, text);
    } catch (...) {
        return false;
    }
}

}  // namespace zu::common::platform
