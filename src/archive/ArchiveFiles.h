#pragma once

#include <filesystem>
#include <string_view>

namespace zu::common::abi::impl_1_5d {

// Writes text, opened as a text stream, to the file at path and reports
// whether every byte reached it. A regular file (or a missing one) is
// replaced atomically: the text goes to a new file in the same folder, which
// is renamed over the old one only once it is complete, so a failed save
// leaves the previous content intact. Other existing files (devices, pipes),
// files with more than one name, and files in a folder where no new file can
// be made are written in place.
bool ReplaceFileWithText(const std::filesystem::path& path, std::string_view text);

}  // namespace zu::common::abi::impl_1_5d
