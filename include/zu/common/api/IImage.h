#pragma once

#include <cstdint>

#include "zu/common/api/DataType.h"
#include "zu/common/api/IValueSource.h"

namespace zu::common::abi {

// Pixels described by width, height, channel count and component type, stored
// row after row without padding from an address that is a multiple of 64.
// The accessors answer STATUS_INVALID_OPERATION while there are no pixels.
class IImage : public DeclareInterface<0x0a3ba0eb, 0x0b4f, 0x5bbe, 0x9e, 0xf1, 0x4c50, 0x478178db, IValueSource> {
public:
    // New, uncleared pixels for 1, 3 or 4 channels of TYPE_FLOAT or TYPE_BYTE.
    virtual Status Allocate(std::int64_t width, std::int64_t height, std::int32_t channelCount,
                            DataType componentType) noexcept = 0;
    // Lets go of the pixels; they are freed when no other buffer shares them.
    virtual Status Deallocate() noexcept = 0;
    virtual Status IsAllocated(bool* out) noexcept = 0;
    virtual Status GetWidth(std::int64_t* out) noexcept = 0;
    virtual Status GetHeight(std::int64_t* out) noexcept = 0;
    virtual Status GetChannelCount(std::int32_t* out) noexcept = 0;
    virtual Status GetComponentType(DataType* out) noexcept = 0;
    virtual Status GetLayoutValue(std::int32_t* out) noexcept = 0;
    // Bytes from one row to the next.
    virtual Status GetRowStride(std::int64_t* out) noexcept = 0;
    virtual Status GetComponentStride(std::int32_t* out) noexcept = 0;
    virtual Status GetPixelStride(std::int32_t* out) noexcept = 0;
    // Row stride times height, in bytes.
    virtual Status GetDataSize(std::int64_t* out) noexcept = 0;
    virtual Status GetConstData(const void** out) noexcept = 0;
    virtual Status GetData(void** out) noexcept = 0;
    // How many buffers share the pixels: 1 for an unshared buffer.
    virtual Status GetShareCount(std::int32_t* out) noexcept = 0;

protected:
    ~IImage() = default;
};

}  // namespace zu::common::abi
