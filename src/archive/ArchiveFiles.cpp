#include "archive/ArchiveFiles.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace zu::common::abi::impl_1_5d {

namespace fs = std::filesystem;

namespace {

enum class WriteOutcome { Written, NotOpened, Failed };

WriteOutcome WriteStream(const fs::path& path, std::string_view text) {
    std::ofstream stream(path, std::ios::out | std::ios::trunc);
    if (!stream.is_open()) return WriteOutcome::NotOpened;
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
    const bool written = stream.good();
    stream.close();
    return written && !stream.fail() ? WriteOutcome::Written : WriteOutcome::Failed;
}

bool WriteInPlace(const fs::path& path, std::string_view text) {
    return WriteStream(path, text) == WriteOutcome::Written;
}

// A name in the folder of target that no file has yet.
std::optional<fs::path> FreeSiblingName(const fs::path& target) {
    std::random_device entropy;
    std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = target;
        candidate += ".~" + std::to_string(generator()) + ".tmp";
        std::error_code error;
        if (fs::symlink_status(candidate, error).type() == fs::file_type::not_found)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace

bool ReplaceFileWithText(const fs::path& path, std::string_view text) {
    std::error_code error;
    fs::path target = path;
    // Saving through a link replaces what it points to, not the link.
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        fs::path resolved = fs::canonical(target, error);
        if (!error) target = std::move(resolved);
    }
    const fs::file_status status = fs::status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (fs::is_directory(status)) return false;
        return WriteInPlace(target, text);
    }
    // A file with other names keeps sharing its content with them only when
    // it is written in place; a new file would leave them with the old one.
    if (fs::exists(status)) {
        const std::uintmax_t names = fs::hard_link_count(target, error);
        if (!error && names > 1) return WriteInPlace(target, text);
    }

    const std::optional<fs::path> temporary = FreeSiblingName(target);
    if (!temporary) return false;
    switch (WriteStream(*temporary, text)) {
        case WriteOutcome::Written:
            break;
        case WriteOutcome::NotOpened:
            // A folder that takes no new files may still hold a writable one.
            return fs::exists(status) && WriteInPlace(target, text);
        case WriteOutcome::Failed:
            fs::remove(*temporary, error);
            return false;
    }
    if (fs::exists(status)) fs::permissions(*temporary, status.permissions(), error);
    fs::rename(*temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(*temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace zu::common::abi::impl_1_5d
