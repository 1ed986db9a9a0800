// Compiled without run-time type information (see tests/CMakeLists.txt), as a
// host module may be.
#include "support/ImpostorImageBuffer.h"

#include <string_view>

#include "zu/common/api/ImplementInterface.h"

namespace zu::common::test {
namespace {

using abi::IImageBuffer;

// Claims the class name and class id of the library's image buffer without
// being one.
class ForeignImageBuffer final : public ImplementInterface<ForeignImageBuffer, IImageBuffer> {
public:
    // This text has to stay equal to the library's own class name for the claim to hold, and the
    // compiler does not check that it does.
    static constexpr std::string_view ClassName = "zu::common::ImageBuffer";

    // Every operation from here to ShareData ignores its arguments and writes no out-parameter, so
    // a caller's variable keeps the value it had before the call.
    Status GetParameterCount(std::uint64_t*) noexcept override { return Refuse(); }
    Status CollectionReserved1() noexcept override { return Refuse(); }
    Status CollectionReserved2() noexcept override { return Refuse(); }
    Status GetParameter(std::uint64_t, abi::IParameter**) noexcept override { return Refuse(); }
    Status FindParameter(const char*, std::uint64_t, abi::IParameter**) noexcept override {
        return Refuse();
    }
    Status HasModifiedParameters(bool*) noexcept override { return Refuse(); }
    Status HasModifiedParametersDeep(bool*) noexcept override { return Refuse(); }
    Status CollectionReserved3() noexcept override { return Refuse(); }
    Status GetSourceName(const char**, std::uint64_t*) noexcept override { return Refuse(); }
    Status GetConnectedParameter(abi::IParameter**) noexcept override { return Refuse(); }
    Status Allocate(std::int64_t, std::int64_t, std::int32_t, DataType) noexcept override {
        return Refuse();
    }
    Status Deallocate() noexcept override { return Refuse(); }
    Status IsAllocated(bool*) noexcept override { return Refuse(); }
    Status GetWidth(std::int64_t*) noexcept override { return Refuse(); }
    Status GetHeight(std::int64_t*) noexcept override { return Refuse(); }
    Status GetChannelCount(std::int32_t*) noexcept override { return Refuse(); }
    Status GetComponentType(DataType*) noexcept override { return Refuse(); }
    Status GetLayoutValue(std::int32_t*) noexcept override { return Refuse(); }
    Status GetRowStride(std::int64_t*) noexcept override { return Refuse(); }
    Status GetComponentStride(std::int32_t*) noexcept override { return Refuse(); }
    Status GetPixelStride(std::int32_t*) noexcept override { return Refuse(); }
    Status GetDataSize(std::int64_t*) noexcept override { return Refuse(); }
    Status GetConstData(const void**) noexcept override { return Refuse(); }
    Status GetData(void**) noexcept override { return Refuse(); }
    Status GetShareCount(std::int32_t*) noexcept override { return Refuse(); }
    // The other buffer is not touched either: the attempt shows only in the counter and the
    // status.
    Status ShareData(IImageBuffer*) noexcept override { return Refuse(); }

    // Keeps the address and not a copy, so the counter must be non-null and outlive the last
    // reference to this buffer.
    explicit ForeignImageBuffer(int* calls) : m_calls(calls) {}

private:
    // Counts before it fails, so with a counter at 0, GetWidth followed by GetHeight leaves 2.
    Status Refuse() noexcept {
        ++*m_calls;
        return STATUS_NOT_IMPLEMENTED;
    }

    int* m_calls;
};

}  // namespace

// The reference the new object starts with belongs to this wrapper.
ImpostorImageBuffer::ImpostorImageBuffer(int* calls) : m_buffer(new ForeignImageBuffer(calls)) {}

// Gives back that one reference instead of deleting, so code that still holds its own reference
// keeps the buffer, and its use of the counter, alive.
ImpostorImageBuffer::~ImpostorImageBuffer() { m_buffer->Release(); }

// Does not pass through Refuse, so reading the reference count leaves the call counter unchanged.
std::uint32_t ImpostorImageBuffer::RefCount() const noexcept { return m_buffer->GetRefCount(); }

}  // namespace zu::common::test
