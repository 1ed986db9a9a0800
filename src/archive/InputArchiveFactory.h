#pragma once

#include <string_view>

#include "zu/common/api/IInputArchiveFactory.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::abi::impl_1_5d {

// Makes JSON input archives from a file or from text; holds no state.
class InputArchiveFactory : public ImplementInterface<InputArchiveFactory, IInputArchiveFactory> {
public:
    static constexpr std::string_view ClassName = "zu::common::InputArchiveFactory";

    Status CreateFromFile(const char* path, std::uint64_t pathLength, std::int32_t creationValue,
                          IInputArchive** result) noexcept override;
    Status CreateFromText(const char* text, std::uint64_t textLength, std::int32_t creationValue,
                          IInputArchive** result) noexcept override;
};

}  // namespace zu::common::abi::impl_1_5d
