#pragma once

#include <cstdint>

#include "zu/common/api/IImageBuffer.h"

namespace zu::common::test {

// Owns an image buffer of another implementation, built without run-time type
// information, that claims the class name and class id of the library's own;
// every operation but those of IInterface counts a call in *calls and fails.
// Calls into it are made from its own source file only: sanitizers that check
// dynamic types cannot check an object without type information.
class ImpostorImageBuffer {
public:
    explicit ImpostorImageBuffer(int* calls);
    ~ImpostorImageBuffer();
    ImpostorImageBuffer(const ImpostorImageBuffer&) = delete;
    ImpostorImageBuffer& operator=(const ImpostorImageBuffer&) = delete;

    abi::IImageBuffer* Get() const noexcept { return m_buffer; }
    std::uint32_t RefCount() const noexcept;

private:
    abi::IImageBuffer* m_buffer;
};

}  // namespace zu::common::test
