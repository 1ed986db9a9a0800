#pragma once

/// \file
/// Uuid and GenerateUuidV6(): new time-ordered identifiers (UUID version 6).

#include <cstddef>
#include <cstdint>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Export.h"

namespace zu::common {

/// A generated identifier: 16 bytes in the canonical byte order (the first
/// byte is the most significant of the 8-4-4-4-12 text form). A new Uuid is
/// the nil identifier, all bytes 0. Not UUID (IInterface.h), the plain id type
/// of the interfaces: the exported GenerateUuidV6 takes a Uuid.
/// Threads: a plain value; copies are independent, and reading one from several threads at once is
/// safe.
class Uuid {
public:
    /// The number of bytes, 16.
    static constexpr std::size_t size() noexcept { return 16; }
    /// The 16 bytes, for writing.
    std::uint8_t* data() noexcept { return m_bytes; }
    /// The 16 bytes.
    const std::uint8_t* data() const noexcept { return m_bytes; }

    /// Equal when all 16 bytes are equal.
    friend bool operator==(const Uuid& a, const Uuid& b) noexcept {
        for (std::size_t i = 0; i < size(); ++i) {
            if (a.m_bytes[i] != b.m_bytes[i]) return false;
        }
        return true;
    }
    /// Not equal when any byte differs.
    friend bool operator!=(const Uuid& a, const Uuid& b) noexcept { return !(a == b); }

private:
    std::uint8_t m_bytes[16] = {};
};

static_assert(sizeof(Uuid) == 16, "Uuid is exactly its 16 bytes");

inline namespace ZU_INLINE_NAMESPACE {

/// Fills out with a new time-ordered identifier of version 6: a timestamp in
/// 100-nanosecond units since 1582-10-15, a clock sequence that separates
/// identifiers of the same tick, and a random node. Safe from any thread, and
/// from static destructors and exit handlers; a forked child draws a node and
/// clock sequence of its own. Writes the nil identifier when the process could
/// not set up its generator.
ZU_COMMON_EXPORT void GenerateUuidV6(Uuid& out) noexcept;

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common
