#include "archive/ArchiveFiles.h"

#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace zu::common::abi::impl_1_5d {

namespace fs = std::filesystem;

namespace {

bool WriteStream(const fs::path& path, std::string_view text) {
    std::ofstream stream(path, std::ios::out | std::ios::trunc);
    if (!stream.is_open()) return false;
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
    const bool written = stream.good();
    stream.close();
    return written && !stream.fail();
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
        return WriteStream(target, text);
    }

    const std::optional<fs::path> temporary = FreeSiblingName(target);
    if (!temporary) return false;
    if (!WriteStream(*temporary, text)) {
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
