#pragma once

/// \file
/// IImage: the description and pixel memory of an image.

#include <cstdint>

#include "zu/common/api/DataType.h"
#include "zu/common/api/IValueSource.h"

namespace zu::common::abi {

/// Pixels described by width, height, channel count and component type, stored
/// row after row without padding from an address that is a multiple of 64.
/// The accessors from GetWidth on answer STATUS_INVALID_OPERATION while
/// there are no pixels (checked first), and STATUS_INVALID_ARGUMENT for a
/// null out; the out is then untouched.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IImage : public DeclareInterface<0x0a3ba0eb, 0x0b4f, 0x5bbe, 0x9e, 0xf1, 0x4c50, 0x478178db,
                                       IValueSource> {
public:
    /// Replaces the pixels with new, uncleared ones for 1, 3 or 4 channels of
    /// TYPE_FLOAT or TYPE_BYTE. Other arguments, a width or height not above 0
    /// or a size beyond memory give STATUS_INVALID_ARGUMENT and keep the old
    /// pixels; STATUS_ERROR (no memory) leaves the buffer without pixels.
    virtual Status Allocate(std::int64_t width, std::int64_t height, std::int32_t channelCount,
                            DataType componentType) noexcept = 0;
    /// Lets go of the pixels; they are freed when no other buffer shares them.
    /// Always STATUS_OK, also without pixels.
    virtual Status Deallocate() noexcept = 0;
    /// Whether the buffer has pixels. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status IsAllocated(bool* out) noexcept = 0;
    /// Pixels per row.
    virtual Status GetWidth(std::int64_t* out) noexcept = 0;
    /// Rows.
    virtual Status GetHeight(std::int64_t* out) noexcept = 0;
    /// Components per pixel: 1, 3 or 4.
    virtual Status GetChannelCount(std::int32_t* out) noexcept = 0;
    /// TYPE_FLOAT or TYPE_BYTE.
    virtual Status GetComponentType(DataType* out) noexcept = 0;
    /// Always 0 in this version.
    virtual Status GetLayoutValue(std::int32_t* out) noexcept = 0;
    /// Bytes from one row to the next: channels times component size times
    /// width (rows are not padded).
    virtual Status GetRowStride(std::int64_t* out) noexcept = 0;
    /// Always 1 in this version.
    virtual Status GetComponentStride(std::int32_t* out) noexcept = 0;
    /// Component stride times channel count.
    virtual Status GetPixelStride(std::int32_t* out) noexcept = 0;
    /// Row stride times height, in bytes.
    virtual Status GetDataSize(std::int64_t* out) noexcept = 0;
    /// The address of the pixels, for reading.
    virtual Status GetConstData(const void** out) noexcept = 0;
    /// The address of the pixels, for writing; writes are seen by every buffer
    /// that shares them.
    virtual Status GetData(void** out) noexcept = 0;
    /// How many buffers share the pixels: 1 for an unshared buffer.
    virtual Status GetShareCount(std::int32_t* out) noexcept = 0;

protected:
    ~IImage() = default;
};

}  // namespace zu::common::abi
