#pragma once

/// \file
/// IImageBuffer: an image that allocates, shares and releases its own pixel
/// memory; the library's ImageBuffer class.

#include "zu/common/api/IImage.h"

namespace zu::common::abi {

/// An image whose pixels can be shared with other buffers without copying.
/// Threads: one thread at a time uses a buffer; buffers that share pixels (ShareData) may be used
/// by different threads, the shared record's use count changing atomically, but the pixels
/// themselves are not synchronised.
class IImageBuffer
    : public DeclareInterface<0x040eb7c7, 0x6b88, 0x5256, 0xb0, 0x6c, 0xf5ab, 0x3003bf8b, IImage> {
public:
    /// Makes target use this buffer's pixels (the target's old pixels lose an
    /// owner). No pixels here give STATUS_INVALID_OPERATION; a null target, or
    /// one that is not an image buffer of this library, STATUS_INVALID_ARGUMENT.
    virtual Status ShareData(IImageBuffer* target) noexcept = 0;

protected:
    ~IImageBuffer() = default;
};

}  // namespace zu::common::abi
