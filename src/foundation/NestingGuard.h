#pragma once

#include "zu/common/api/AbiVersion.h"

#include <cstddef>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// How many clones of held objects may be in progress at once on one thread:
// a Variant holding a Variant holding a Variant is cloned two deep. As deep as
// an archive document may nest, so every graph that can be saved can be
// cloned; a cycle is infinitely deep and always refused.
inline constexpr std::size_t kMaxCloneNesting = 256;

// Admits one more call of a recursive kind while fewer than a limit of them
// are in progress on the calling thread, so that recursion driven by a cyclic
// object graph or by callers that call back into the library ends in a status
// instead of exhausting the stack. depth is the thread's own counter of that
// kind of call.
class NestingGuard {
public:
    NestingGuard(std::size_t& depth, std::size_t limit) noexcept
        : m_depth(depth), m_admitted(depth < limit) {
        if (m_admitted) ++m_depth;
    }
    ~NestingGuard() {
        if (m_admitted) --m_depth;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

    // False when the limit was reached: the call must fail without recursing.
    bool Admitted() const noexcept { return m_admitted; }

private:
    std::size_t& m_depth;
    bool m_admitted;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
