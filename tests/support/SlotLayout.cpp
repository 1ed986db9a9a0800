/*
 * Compares each row's slots with firstSlot plus their index: slots {3, 4, 6} from 3 fail at
 * operation 2.
 */
#include "support/SlotLayout.h"

namespace zu::common::test {

TEST_P(InterfaceSlots, OperationsTakeConsecutiveSlotsInContractOrder) {
    const SlotLayout& layout = GetParam();
    for (std::size_t i = 0; i < layout.slots.size(); ++i)
        EXPECT_EQ(layout.slots[i], layout.firstSlot + static_cast<std::ptrdiff_t>(i))
            << "operation " << i;
}

}  // namespace zu::common::test
