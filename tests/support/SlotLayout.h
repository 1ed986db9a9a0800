#pragma once

// The one form of the slot tables: each interface's operations in their
// contract order, which must take the consecutive table slots from the first
// one. A test file lists its interfaces with
//
//   INSTANTIATE_TEST_SUITE_P(Archives, InterfaceSlots, ::testing::Values(SlotLayout{...}, ...));
//
// and the test InterfaceSlots.OperationsTakeConsecutiveSlotsInContractOrder
// (support/SlotLayout.cpp) checks every row.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <vector>

#include "support/VirtualSlot.h"

namespace zu::common::test {

struct SlotLayout {
    const char* interfaceName;
    std::ptrdiff_t firstSlot;
    std::vector<std::ptrdiff_t> slots;

    friend void PrintTo(const SlotLayout& layout, std::ostream* os) { *os << layout.interfaceName; }
};

class InterfaceSlots : public ::testing::TestWithParam<SlotLayout> {};

}  // namespace zu::common::test
