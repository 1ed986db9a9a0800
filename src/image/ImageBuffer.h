#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IImageBuffer.h"
#include "zu/common/api/IParameterChangeHandler.h"
#include "zu/common/api/ISerializable.h"
#include "zu/common/api/IValueSourceConnection.h"
#include "zu/common/api/ImplementWithMixins.h"
#include "zu/common/api/ValueSourceImpl.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace detail {

// One block of pixels, shared by the image buffers that use it and destroyed
// with its memory when the last of them lets go.
struct ImageData {
    using Release = void (*)(void*) noexcept;

    std::unique_ptr<void, Release> pixels{nullptr, nullptr};
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t rowStride = 0;
    std::int32_t channelCount = 0;
    std::int32_t layoutValue = 0;
    DataType componentType = TYPE_VOID;
    std::int32_t componentStride = 0;
};

}  // namespace detail

// The library's image: pixel memory that several buffers can share without
// copying, and a value source that a parameter can hold as its value.
class ImageBuffer final
    : public ImplementWithMixins<
          ImageBuffer,
          zu::common::detail::InterfaceList<IImageBuffer, ISerializable, IValueSourceConnection,
                                            IParameterChangeHandler>,
          ValueSourceImpl> {
public:
    static constexpr std::string_view ClassName = "zu::common::ImageBuffer";
    static constexpr std::string_view SourceName = "ImageBuffer";

    ImageBuffer() = default;

    // IImage
    Status Allocate(std::int64_t width, std::int64_t height, std::int32_t channelCount,
                    DataType componentType) noexcept override;
    Status Deallocate() noexcept override;
    Status IsAllocated(bool* out) noexcept override;
    Status GetWidth(std::int64_t* out) noexcept override;
    Status GetHeight(std::int64_t* out) noexcept override;
    Status GetChannelCount(std::int32_t* out) noexcept override;
    Status GetComponentType(DataType* out) noexcept override;
    Status GetLayoutValue(std::int32_t* out) noexcept override;
    Status GetRowStride(std::int64_t* out) noexcept override;
    Status GetComponentStride(std::int32_t* out) noexcept override;
    Status GetPixelStride(std::int32_t* out) noexcept override;
    Status GetDataSize(std::int64_t* out) noexcept override;
    Status GetConstData(const void** out) noexcept override;
    Status GetData(void** out) noexcept override;
    Status GetShareCount(std::int32_t* out) noexcept override;

    // IImageBuffer
    Status ShareData(IImageBuffer* target) noexcept override;

private:
    bool HasPixels() const noexcept;
    // Writes what read takes from the record, once the buffer has pixels.
    template <class T, class Read>
    Status Report(T* out, Read read) const noexcept;
    // The buffer behind target when it is an image buffer of this library.
    ImageBuffer* RecogniseBuffer(IImageBuffer* target) const noexcept;

    std::shared_ptr<detail::ImageData> m_imageData;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
