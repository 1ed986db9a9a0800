#pragma once

// An object factory for archive tests: runs the function a test gives it and
// records the arguments of each request.

#include <functional>
#include <string>
#include <string_view>

#include "zu/common/api/IObjectFactory.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::test {

class ObjectFactoryDouble : public ImplementInterface<ObjectFactoryDouble, abi::IObjectFactory> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::ObjectFactoryDouble";

    std::function<Status(abi::IInterface** result)> create = [](abi::IInterface**) {
        return STATUS_NOT_FOUND;
    };
    std::string lastName;
    UUID lastId{};
    int calls = 0;

    Status CreateObject(const char* className, std::uint64_t classNameLength, const UUID* classId,
                        abi::IInterface** result) noexcept override {
        ++calls;
        lastName.assign(className, classNameLength);
        lastId = classId != nullptr ? *classId : UUID{};
        return create(result);
    }
};

}  // namespace zu::common::test
