// Reading and replacing document files: what both systems share lives here,
// each system's own steps in platform/<system>/Files.inc, included below.

#include "platform/FilesForTests.h"
#include "platform/Platform.h"
#include "platform/SiblingName.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

namespace zu::common::platform {

std::atomic<bool> g_unnamedNewFiles{true};

namespace {

// Reads through `readSome` (bytes, room) -> count, 0 at the end, negative on
// a failure, into `bytes`: at most `limit` bytes, starting with room for
// `expected` (the size the system reports, which a file that grows or a
// system file does not keep to).
template <class ReadSome>
FileReading ReadBounded(std::uint64_t expected, std::uint64_t limit, std::string& bytes,
                        ReadSome&& readSome) {
    constexpr std::uint64_t kChunk = 64 * 1024;
    if (expected > limit) return FileReading::TooLarge;
    // One byte past the limit tells a file that holds more.
    const std::uint64_t room = limit == UINT64_MAX ? limit : limit + 1;
    std::size_t used = 0;
    bytes.assign(static_cast<std::size_t>(std::min(expected + 1, room)), '\0');
    for (;;) {
        if (used == bytes.size()) {
            if (used >= room) return FileReading::TooLarge;
            bytes.resize(static_cast<std::size_t>(
                std::min(std::max<std::uint64_t>(2 * std::uint64_t{used}, kChunk), room)));
        }
        const std::int64_t count = readSome(bytes.data() + used, bytes.size() - used);
        if (count < 0) return FileReading::CannotRead;
        if (count == 0) break;
        used += static_cast<std::size_t>(count);
    }
    bytes.resize(used);
    return FileReading::Read;
}

}  // namespace

}  // namespace zu::common::platform

#if defined(_WIN32)
#include "platform/windows/Files.inc"
#else
#include "platform/linux/Files.inc"
#endif

namespace zu::common::platform {

bool ReplaceFileWithText(const std::filesystem::path& path, std::string_view text) noexcept {
    try {
        return ReplaceFile(path, text);
    } catch (...) {
        return false;
    }
}

FileReading ReadDocumentFile(const std::filesystem::path& path, std::string& bytes,
                             std::uint64_t limit) noexcept {
    FileReading outcome = FileReading::OutOfMemory;
    try {
        outcome = ReadFile(path, limit, bytes);
    } catch (const std::bad_alloc&) {
        outcome = FileReading::OutOfMemory;
    } catch (...) {
        outcome = FileReading::CannotRead;
    }
    if (outcome != FileReading::Read) std::string().swap(bytes);
    return outcome;
}

}  // namespace zu::common::platform
