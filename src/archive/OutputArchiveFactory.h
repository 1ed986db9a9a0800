/*
 * Declares the factory through which callers get an output archive by interface alone, with
 * creation as its single operation.
 */
#pragma once

#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IOutputArchiveFactory.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Makes JSON output archives; holds no state.
class OutputArchiveFactory
    : public ImplementInterface<OutputArchiveFactory, IOutputArchiveFactory> {
public:
    static constexpr std::string_view ClassName = "zu::common::OutputArchiveFactory";

    // On STATUS_OK the caller owns the reference in *result; null pointers and zero lengths are
    // refused.
    Status CreateArchive(std::uint32_t version, const char* versionString,
                         std::uint64_t versionStringLength, const char* formatName,
                         std::uint64_t formatNameLength, IOutputArchive** result) noexcept override;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
