#pragma once

// Values in the library's containers, for the component and its host.

#include <optional>
#include <string>
#include <string_view>

#include "zu/common/api/CreateCommonObject.h"
#include "zu/common/api/IVariant.h"

namespace example {

using zu::common::InterfacePtr;
using zu::common::abi::IVariant;

// A new container holding the value; raises when the library makes none.
inline InterfacePtr<IVariant> NewValue() {
    InterfacePtr<IVariant> value = zu::common::CreateCommonObject<IVariant>();
    if (!value) THROW_STATUS(zu::common::STATUS_ERROR);
    return value;
}
inline InterfacePtr<IVariant> FloatValue(float number) {
    InterfacePtr<IVariant> value = NewValue();
    CHECK_STATUS(value->SetFloat(number));
    return value;
}
inline InterfacePtr<IVariant> Int32Value(std::int32_t number) {
    InterfacePtr<IVariant> value = NewValue();
    CHECK_STATUS(value->SetInt32(number));
    return value;
}
inline InterfacePtr<IVariant> StringValue(std::string_view text) {
    InterfacePtr<IVariant> value = NewValue();
    CHECK_STATUS(value->SetString(text.data(), text.size()));
    return value;
}
inline InterfacePtr<IVariant> ObjectValue(zu::common::abi::IInterface* object) {
    InterfacePtr<IVariant> value = NewValue();
    CHECK_STATUS(value->SetInterface(object));
    return value;
}

}  // namespace example
