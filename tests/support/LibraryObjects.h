#pragma once

// The library's objects as a host makes them, through the exported creation
// function, for the tests, the benchmarks and the fuzz targets. Each helper
// gives an empty holder when the library makes nothing; a caller that goes on
// to use the object checks it first.

#include <cstdint>
#include <string_view>

#include "zu/common/api/CreateCommonObject.h"
#include "zu/common/api/IImageBuffer.h"
#include "zu/common/api/IInputArchiveFactory.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::test {

inline InterfacePtr<abi::IVariant> NewVariant() noexcept {
    return CreateCommonObject<abi::IVariant>();
}

inline InterfacePtr<abi::IImageBuffer> NewImageBuffer() noexcept {
    return CreateCommonObject<abi::IImageBuffer>();
}

// An input archive over text, from the library's input archive factory;
// empty when the factory or the archive cannot be made.
inline InterfacePtr<abi::IInputArchive> NewArchiveFromText(
    std::string_view text, std::int32_t creationValue = 0) noexcept {
    InterfacePtr<abi::IInputArchive> archive;
    const auto factory = CreateCommonObject<abi::IInputArchiveFactory>();
    if (!factory || factory->CreateFromText(text.data(), text.size(), creationValue,
                                            archive.Put()) != STATUS_OK)
        archive.Reset();
    return archive;
}

}  // namespace zu::common::test
