#include "platform/Platform.h"
#include "platform/SiblingName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace zu::common::platform {

namespace {

// The system's own bound on the links one path may pass through.
constexpr int kMaxLinkHops = 40;

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) noexcept : m_descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int Get() const noexcept { return m_descriptor; }
    void Reset(int descriptor) noexcept {
        Close();
        m_descriptor = descriptor;
    }
    bool IsOpen() const noexcept { return m_descriptor >= 0; }
    // False when the system reports that written data could not be kept.
    bool Close() noexcept {
        if (m_descriptor < 0) return true;
        const bool closed = close(m_descriptor) == 0;
        m_descriptor = -1;
        return closed;
    }

private:
    int m_descriptor;
};

// The name a save through `path` writes: links are followed to the name
// they end at, which need not exist yet. False for a loop of links or a
// name that cannot be looked at.
bool FollowLinks(std::string& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
        if (!S_ISLNK(info.st_mode)) return true;
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        // A link that changed while it was read is read again.
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            if (length < 0) return false;
            continue;
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.empty()) return false;
        if (target.front() != '/') {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos) target.insert(0, path, 0, slash + 1);
        }
        path = std::move(target);
    }
    return false;
}

bool WriteAll(int descriptor, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool WriteInPlace(int folder, const char* name, std::string_view text) noexcept {
    FileDescriptor file(openat(folder, name, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    return file.IsOpen() && WriteAll(file.Get(), text) && file.Close();
}

bool IsMember(gid_t group) {
    if (group == getegid()) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int listed = getgroups(count, groups.data());
    for (int i = 0; i < listed; ++i)
        if (groups[static_cast<std::size_t>(i)] == group) return true;
    return false;
}

// Whether the file's mode lets this process write it: the owner's, the
// group's or everyone else's permission, whichever class the process is in,
// as the system decides for a shell's redirection. Root passes the system's
// check for any file; it is held to the file's mode too, so that a file no
// one may write (0444) stays unchanged, and may write one that anybody may.
bool ModeLetsCallerWrite(const struct stat& info) {
    const uid_t user = geteuid();
    if (user == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (info.st_uid == user) return (info.st_mode & S_IWUSR) != 0;
    if (IsMember(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
    return (info.st_mode & S_IWOTH) != 0;
}

enum class Replacement { Done, Failed, WriteInPlace };

// Writes the text into a new file beside `name` and renames it over `name`.
// `existing` describes the file there, or is null when there is none.
Replacement ReplaceThroughNewFile(int folder, const std::string& name, const struct stat* existing,
                                  std::string_view text) {
    const long folderNameLimit = fpathconf(folder, _PC_NAME_MAX);
    const std::size_t nameLimit =
        folderNameLimit > 0 && folderNameLimit < static_cast<long>(kMaxFileNameUnits)
            ? static_cast<std::size_t>(folderNameLimit)
            : kMaxFileNameUnits;
    // Private from the start: never more than the owner may, nor more than
    // the old file allows. A new file gets the mode any new file gets.
    const mode_t creationMode = existing != nullptr ? (existing->st_mode & 0600) : 0666;
    std::string temporary;
    FileDescriptor file(-1);
    OfferFreshNumbers([&](std::uint64_t unique) {
        temporary = SiblingTemporaryName<char>(name, unique, nameLimit);
        file.Reset(openat(folder, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, creationMode));
        return !file.IsOpen() && errno == EEXIST;
    });
    // A folder that takes no new files may still hold a writable one.
    if (!file.IsOpen())
        return existing != nullptr ? Replacement::WriteInPlace : Replacement::Failed;

    const auto discard = [&](Replacement outcome) {
        file.Close();
        unlinkat(folder, temporary.c_str(), 0);
        return outcome;
    };
    if (existing != nullptr) {
        struct stat made {};
        if (fstat(file.Get(), &made) != 0) return discard(Replacement::Failed);
        // The owner first: a change of owner clears the set-id bits that the
        // mode then restores.
        if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
            fchown(file.Get(), existing->st_uid, existing->st_gid) != 0)
            return discard(Replacement::WriteInPlace);
        if (fchmod(file.Get(), existing->st_mode & 07777) != 0)
            return discard(Replacement::WriteInPlace);
    }
    if (!WriteAll(file.Get(), text) || !file.Close()) return discard(Replacement::Failed);
    if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        unlinkat(folder, temporary.c_str(), 0);
        return Replacement::Failed;
    }
    return Replacement::Done;
}

bool Replace(const std::filesystem::path& path, std::string_view text) {
    std::string target = path.native();
    if (!FollowLinks(target)) return false;
    const std::size_t slash = target.rfind('/');
    const std::string folderName =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return false;
    FileDescriptor folder(open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) return false;

    struct stat info {};
    const bool exists = fstatat(folder.Get(), name.c_str(), &info, 0) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists) {
        if (S_ISDIR(info.st_mode)) return false;
        if (!S_ISREG(info.st_mode)) return WriteInPlace(folder.Get(), name.c_str(), text);
        if (!ModeLetsCallerWrite(info)) return false;
        // Other names of the file keep sharing its content only when it is
        // written in place; a new file would leave them with the old one.
        if (info.st_nlink > 1) return WriteInPlace(folder.Get(), name.c_str(), text);
    }
    switch (ReplaceThroughNewFile(folder.Get(), name, exists ? &info : nullptr, text)) {
        case Replacement::Done: return true;
        case Replacement::WriteInPlace: return WriteInPlace(folder.Get(), name.c_str(), text);
        case Replacement::Failed: break;
    }
    return false;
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
