#pragma once

#include <string_view>

#include "foundation/ObjectCreator.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInputArchiveFactory.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Makes JSON input archives from a file or from text. Each archive makes the
// objects its document names with createObject when no registered factory
// does.
class InputArchiveFactory : public ImplementInterface<InputArchiveFactory, IInputArchiveFactory> {
public:
    static constexpr std::string_view ClassName = "zu::common::InputArchiveFactory";

    explicit InputArchiveFactory(ObjectCreator createObject) noexcept
        : m_createObject(createObject) {}

    Status CreateFromFile(const char* path, std::uint64_t pathLength, std::int32_t creationValue,
                          IInputArchive** result) noexcept override;
    Status CreateFromText(const char* text, std::uint64_t textLength, std::int32_t creationValue,
                          IInputArchive** result) noexcept override;

private:
    ObjectCreator m_createObject;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
