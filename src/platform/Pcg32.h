#pragma once

#include "zu/common/api/AbiVersion.h"

#include <cstdint>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The permuted congruential generator with 64-bit state and 32-bit output
// (XSH RR): cheap, and distinct streams for distinct increments.
struct Pcg32 {
    std::uint64_t state = 0;
    std::uint64_t increment = 1;  // always odd

    void Seed(std::uint64_t initialState, std::uint64_t streamSelector) noexcept {
        state = 0;
        increment = (streamSelector << 1) | 1U;
        Step();
        state += initialState;
        Step();
    }

    std::uint32_t Next() noexcept {
        const std::uint64_t old = state;
        Step();
        const auto shifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
        const auto rotation = static_cast<unsigned>(old >> 59);
        return (shifted >> rotation) | (shifted << ((32U - rotation) & 31U));
    }

private:
    void Step() noexcept { state = state * 6364136223846793005ULL + increment; }
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
