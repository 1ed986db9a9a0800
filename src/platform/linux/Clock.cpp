/*
 * Supplies a clock in 100-nanosecond intervals since 1601, handed out only after a probe reading
 * succeeds; a later failed reading gives 0.
 */
#include "platform/Platform.h"

#include <ctime>

namespace zu::common::platform {
namespace {

// Seconds from 1601-01-01 to 1970-01-01, in 100-nanosecond intervals.
constexpr std::uint64_t kUnixEpochInFileTime = 116444736000000000ULL;

std::uint64_t ReadRealTimeClock() noexcept {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return 0;
    }
    // 1 s and 250 ns after 1970 give 10,000,000 + 2 intervals plus the epoch offset.
    return static_cast<std::uint64_t>(now.tv_sec) * 10'000'000ULL +
           static_cast<std::uint64_t>(now.tv_nsec) / 100U + kUnixEpochInFileTime;
}

}  // namespace

SystemClockRoutine FindSystemClock() noexcept {
    timespec probe{};
    return clock_gettime(CLOCK_REALTIME, &probe) == 0 ? &ReadRealTimeClock : nullptr;
}

}  // namespace zu::common::platform
