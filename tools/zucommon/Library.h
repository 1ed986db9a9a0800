#pragma once

// Objects of the library, made through its creation function.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zu/common/api/ZuCommon.h"

namespace zucommon {

using zu::common::InterfacePtr;

// A new object answering T, or an exception when the library makes none.
template <class T>
InterfacePtr<T> Create() {
    InterfacePtr<T> object = zu::common::CreateCommonObject<T>();
    if (!object) throw std::runtime_error("the library made no object for an interface");
    return object;
}

// The 8-4-4-4-12 text of an identifier's 16 bytes, lowercase hexadecimal digits.
std::string UuidText(const std::uint8_t* bytes);

// "STATUS_ERROR" and so on.
std::string_view StatusName(zu::common::Status status);

// Raises a runtime error naming the operation and its status when it failed.
void Check(zu::common::Status status, std::string_view operation);

// Loads each component library and keeps it loaded, with its factory, for the
// rest of the run. Raises InputError for a library that cannot be loaded or
// hands out no factory.
void LoadComponentFactories(const std::vector<std::string>& libraries);

// The factories of the components loaded so far, in the order given.
const std::vector<InterfacePtr<zu::common::abi::IObjectFactory>>& ComponentFactories();

}  // namespace zucommon
