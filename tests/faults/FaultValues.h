/*
 * Supplies the values that fault scenarios start from and the checks for what a variant holds
 * afterwards. The functions that build a variant expect their setter to succeed, so they belong
 * outside the faulted call. The reading ones answer a wrong type with a fixed text or false
 * instead of failing the test.
 */
#pragma once

// Values that the fault scenarios start from and inspect.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/LibraryObjects.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test::faults {

using abi::IInterface;
using abi::IVariant;

// Too long for a string's in-object buffer, so a copy needs the heap and can be made to fail.
inline const std::string kLongText(300, 'v');
inline const std::vector<double> kNumbers(40, -1.5);
constexpr std::int32_t kOld = 7;

inline InterfacePtr<IVariant> HoldingInt32(std::int32_t value) {
    auto variant = NewVariant();
    EXPECT_EQ(variant->SetInt32(value), STATUS_OK);
    return variant;
}

inline InterfacePtr<IVariant> HoldingText(const std::string& text) {
    auto variant = NewVariant();
    EXPECT_EQ(variant->SetString(text.data(), text.size()), STATUS_OK);
    return variant;
}

inline std::string TextOf(IVariant* variant) {
    const char* data = nullptr;
    std::uint64_t count = 0;
    if (variant->GetStringData(&data, &count) != STATUS_OK) return "(not a string)";
    return std::string(data, count);
}

inline bool HoldsOld(IVariant* variant) {
    std::int32_t value = 0;
    return variant->GetInt32(&value) == STATUS_OK && value == kOld;
}

// The creatable classes, by the id of their first interface.
inline const UUID* const kCreatableIds[] = {&IVariant::IID, &abi::IInputArchiveFactory::IID,
                                            &abi::IOutputArchiveFactory::IID,
                                            &abi::IImageBuffer::IID};

}  // namespace zu::common::test::faults
