#pragma once

#include <cstdint>

namespace zu::bench {

// The number of heap allocations made through operator new on this thread so
// far, by this program and by every library it loads that allocates with
// operator new (the library under test included). Plain malloc is not seen.
std::uint64_t AllocationsOnThisThread() noexcept;

}  // namespace zu::bench
