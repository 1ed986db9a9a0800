/*
 * Allocates pixel memory, reports its geometry and lets several buffers hold the same block.
 * Allocate checks the shape, computes the sizes and fills a whole record before storing it in
 * m_imageData. The accessors for geometry and data go through Report, which refuses a buffer
 * without pixels and otherwise hands out one value taken from the record. ShareData gives another
 * buffer the same record, and a later Allocate or Deallocate drops only the hold of the buffer it
 * is called on.
 */
#include "image/ImageBuffer.h"
#include "zu/common/api/AbiVersion.h"

#include <cstring>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "foundation/WriteOut.h"
#include "platform/Platform.h"
#include "zu/common/api/Guarded.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

constexpr std::size_t kPixelAlignment = 64;

// The release needs the alignment again, so it must stay the one AllocatePixels passes.
void ReleasePixels(void* pixels) noexcept { platform::ReleaseAligned(pixels, kPixelAlignment); }

// Uncleared pixel memory aligned to kPixelAlignment, or null.
std::unique_ptr<void, detail::ImageData::Release> AllocatePixels(std::size_t size) noexcept {
    return {platform::AllocateAligned(size, kPixelAlignment), &ReleasePixels};
}

// Zero marks a component type that Allocate refuses.
std::int64_t ComponentSize(DataType componentType) noexcept {
    return componentType == TYPE_FLOAT ? sizeof(float) : componentType == TYPE_BYTE ? 1 : 0;
}

// Bytes per row and in all, when the whole size fits both the signed 64-bit
// sizes the buffer reports and the platform's address space.
struct PixelLayout {
    std::int64_t rowStride;
    std::int64_t byteSize;
};

std::optional<PixelLayout> LayoutOf(std::int64_t width, std::int64_t height,
                                    std::int32_t channelCount,
                                    std::int64_t componentSize) noexcept {
    PixelLayout layout{};
    // Rows are packed without padding: 640 x 480 with three float channels gives 3 * 4 * 640 =
    // 7680 bytes per row and 7680 * 480 = 3686400 in all. The first product is at most 4 * 4 = 16
    // after the checks in Allocate, so only the two checked ones can overflow.
    if (__builtin_mul_overflow(channelCount * componentSize, width, &layout.rowStride) ||
        __builtin_mul_overflow(layout.rowStride, height, &layout.byteSize) ||
        static_cast<std::uint64_t>(layout.byteSize) > static_cast<std::uint64_t>(PTRDIFF_MAX))
        return std::nullopt;
    return layout;
}

}  // namespace

ImageBuffer* ImageBuffer::RecogniseBuffer(IImageBuffer* target) const noexcept {
    // Every object behind an interface pointer starts with the address of its
    // table of operations, and only a buffer of this library has this one.
    // Comparing the two asks nothing of the target: no call, no reference
    // counting, and no run-time type information, which a host module built
    // without it does not provide.
    const void* ourTable = nullptr;
    const void* theirTable = nullptr;
    std::memcpy(&ourTable, static_cast<const void*>(static_cast<const IImageBuffer*>(this)),
                sizeof ourTable);
    // Reads the first bytes of target, which therefore must not be null; ShareData tests that
    // beforehand.
    std::memcpy(&theirTable, static_cast<const void*>(target), sizeof theirTable);
    return ourTable == theirTable ? static_cast<ImageBuffer*>(target) : nullptr;
}

bool ImageBuffer::HasPixels() const noexcept { return m_imageData && m_imageData->pixels; }

// The state is tested before the pointer: a buffer without pixels answers STATUS_INVALID_OPERATION
// even when out is null.
template <class T, class Read>
Status ImageBuffer::Report(T* out, Read read) const noexcept {
    if (!HasPixels()) return STATUS_INVALID_OPERATION;
    return WriteOut(out, read(*m_imageData));
}

Status ImageBuffer::Allocate(std::int64_t width, std::int64_t height, std::int32_t channelCount,
                             DataType componentType) noexcept {
    const std::int64_t componentSize = ComponentSize(componentType);
    if (width <= 0 || height <= 0 || componentSize == 0 ||
        (channelCount != 1 && channelCount != 3 && channelCount != 4))
        return STATUS_INVALID_ARGUMENT;
    const std::optional<PixelLayout> layout = LayoutOf(width, height, channelCount, componentSize);
    if (!layout) return STATUS_INVALID_ARGUMENT;

    // Letting go of the old block first means this buffer does not keep it alive while the new one
    // is allocated. A failure from here on leaves the buffer empty, whereas arguments refused
    // above leave the old pixels in place.
    m_imageData.reset();
    return Guarded([&] {
        auto record = std::make_shared<detail::ImageData>();
        record->pixels = AllocatePixels(static_cast<std::size_t>(layout->byteSize));
        // Without pixels the buffer stays without storage rather than
        // holding a record that every accessor would refuse.
        if (!record->pixels) return STATUS_ERROR;
        record->width = width;
        record->height = height;
        record->channelCount = channelCount;
        record->componentType = componentType;
        record->rowStride = layout->rowStride;
        record->layoutValue = 0;
        record->componentStride = 1;
        // Stored last, so m_imageData never holds a half-filled record.
        m_imageData = std::move(record);
        return STATUS_OK;
    });
}

// Succeeds on an empty buffer too. Pixels that another buffer shares stay alive there.
Status ImageBuffer::Deallocate() noexcept {
    if (HasPixels()) m_imageData.reset();
    return STATUS_OK;
}

Status ImageBuffer::IsAllocated(bool* out) noexcept { return WriteOut(out, HasPixels()); }

Status ImageBuffer::GetWidth(std::int64_t* out) noexcept {
    return Report(out, [](const detail::ImageData& data) { return data.width; });
}

Status ImageBuffer::GetHeight(std::int64_t* out) noexcept {
    return Report(out, [](const detail::ImageData& data) { return data.height; });
}

Status ImageBuffer::GetChannelCount(std::int32_t* out) noexcept {
    return Report(out, [](const detail::ImageData& data) { return data.channelCount; });
}

Status ImageBuffer::GetComponentType(DataType* out) noexcept {
    return Report(out, [](const detail::ImageData& data) { return data.componentType; });
}

Status ImageBuffer::GetLayoutValue(std::int32_t* out) noexcept {
    return Report(out, [](const detail::ImageData& data) { return data.layoutValue; });
}

Status ImageBuffer::GetRowStride(std::int64_t* out) noexcept {
    return Report(out, [](const detail::ImageData& data) { return data.rowStride; });
}

Status ImageBuffer::GetComponentStride(std::int32_t* out) noexcept {
    return Report(out, [](const detail::ImageData& data) { return data.componentStride; });
}

Status ImageBuffer::GetPixelStride(std::int32_t* out) noexcept {
    return Report(out, [](const detail::ImageData& data) {
        // Counted in components, not bytes: three float channels give 1 * 3 = 3, although such a
        // pixel takes 12 bytes.
        return data.componentStride * data.channelCount;
    });
}

Status ImageBuffer::GetDataSize(std::int64_t* out) noexcept {
    // Cannot overflow, since LayoutOf has already checked this same product.
    return Report(out, [](const detail::ImageData& data) { return data.rowStride * data.height; });
}

Status ImageBuffer::GetConstData(const void** out) noexcept {
    return Report(out,
                  [](const detail::ImageData& data) -> const void* { return data.pixels.get(); });
}

Status ImageBuffer::GetData(void** out) noexcept {
    return Report(out, [](const detail::ImageData& data) { return data.pixels.get(); });
}

Status ImageBuffer::GetShareCount(std::int32_t* out) noexcept {
    return Report(out, [this](const detail::ImageData&) {
        // Includes this buffer, so 1 means that the block is not shared.
        return static_cast<std::int32_t>(m_imageData.use_count());
    });
}

Status ImageBuffer::ShareData(IImageBuffer* target) noexcept {
    if (!HasPixels()) return STATUS_INVALID_OPERATION;
    if (target == nullptr) return STATUS_INVALID_ARGUMENT;
    ImageBuffer* buffer = RecogniseBuffer(target);
    if (buffer == nullptr) return STATUS_INVALID_ARGUMENT;
    // Copies the pointer, not the pixels: writes through either buffer show in both. The block
    // target held before is freed here if no other buffer uses it.
    buffer->m_imageData = m_imageData;
    return STATUS_OK;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
