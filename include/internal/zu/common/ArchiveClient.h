#pragma once

/// \file
/// What the client methods of both archive holders share: reaching the held
/// archive and the guard that leaves an entered scope.

#include <cstdint>
#include <utility>

#include "zu/common/api/Exception.h"
#include "zu/common/api/Status.h"

namespace zu::common::detail {

/// The archive behind a holder; an empty holder raises STATUS_INVALID_ARGUMENT
/// instead of being called through.
template <class Holder>
auto* HeldArchive(const Holder& holder, const char* file, std::uint64_t line) {
    auto* archive = holder.Get();
    if (archive == nullptr)
        ThrowException(STATUS_INVALID_ARGUMENT, "Interface<Self>() != nullptr", file, line);
    return archive;
}

/// Leaves an entered archive scope (through the holder's member LeaveScope)
/// when destroyed, where a failure is swallowed; Leave does it earlier and
/// raises. Holds its own reference to the archive until the scope is left.
template <class Holder, auto LeaveScope>
class [[nodiscard]] ArchiveScope {
public:
    explicit ArchiveScope(const Holder& archive) noexcept : m_archive(archive) {}
    ArchiveScope(ArchiveScope&& other) noexcept = default;
    ArchiveScope(const ArchiveScope&) = delete;
    ArchiveScope& operator=(const ArchiveScope&) = delete;
    ArchiveScope& operator=(ArchiveScope&&) = delete;

    ~ArchiveScope() {
        try {
            Leave();
        } catch (...) {
            // A destructor must not raise; Leave reports the failure to
            // callers that need it.
        }
    }

    /// Leaves the scope now, once: the reference is dropped whether or not
    /// the archive accepts.
    void Leave() {
        Holder archive(std::move(m_archive));
        if (archive) (archive.*LeaveScope)();
    }

private:
    Holder m_archive;
};

}  // namespace zu::common::detail
