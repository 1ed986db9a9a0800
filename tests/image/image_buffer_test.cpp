/*
 * Checks an image buffer's identity, the sizes it derives from a request, what remains after a
 * request fails, and how buffers share pixels. A new buffer has no pixels: Allocate gives it a
 * record, ShareData makes a second buffer hold the same one, and Deallocate or the end of the
 * buffer lets go of it. Small helpers read the data pointer and the share count, which together
 * tell which buffers hold which record. Refused arguments keep the old record, whereas memory that
 * cannot be obtained leaves the buffer empty.
 */
#include <gtest/gtest.h>

#include "support/ImpostorImageBuffer.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "image/ImageBuffer.h"
#include "support/AllocationHooks.h"
#include "support/LibraryObjects.h"
#include "support/VirtualSlot.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

using abi::IImage;
using abi::IImageBuffer;
using abi::IInterface;
using abi::ZU_IMPL_NAMESPACE::ImageBuffer;

// Needs a buffer with pixels, as does ShareCountOf: without them the call returns
// STATUS_INVALID_OPERATION and the check inside fails. The returned pointer owns nothing and is
// good only while some buffer still holds the record.
void* DataOf(const InterfacePtr<IImageBuffer>& buffer) {
    void* data = nullptr;
    EXPECT_EQ(buffer->GetData(&data), STATUS_OK);
    return data;
}

std::int32_t ShareCountOf(const InterfacePtr<IImageBuffer>& buffer) {
    std::int32_t count = 0;
    EXPECT_EQ(buffer->GetShareCount(&count), STATUS_OK);
    return count;
}

bool IsAllocated(const InterfacePtr<IImageBuffer>& buffer) {
    // Starts as true so that an answer of false has to come from the buffer.
    bool allocated = true;
    EXPECT_EQ(buffer->IsAllocated(&allocated), STATUS_OK);
    return allocated;
}

TEST(ImageBufferLayout, ReadingHooksFollowTheDestructor) {
    // The hooks of the value-source mixin come after the destructor, which
    // follows the last image operation in slot 33.
    const std::vector<std::ptrdiff_t> readers = {
        VirtualSlot(&ImageBuffer::UseAlternateReader),
        VirtualSlot(&ImageBuffer::UseParameterReader), VirtualSlot(&ImageBuffer::ReadAlternate),
        VirtualSlot(&ImageBuffer::ReadParameters), VirtualSlot(&ImageBuffer::ReadFallback)};
    // A destructor takes a different number of table entries in different C++ ABIs, so the
    // expected slot includes that number. With two entries the first hook is in slot 34 + 2 = 36
    // and the last of the five in slot 40.
    for (std::size_t i = 0; i < readers.size(); ++i)
        EXPECT_EQ(readers[i], 34 + kDestructorEntries + std::ptrdiff_t(i)) << i;
}

TEST(ImageBufferIdentity, ClassNameIdAndQueries) {
    InterfacePtr<IImageBuffer> buffer = NewImageBuffer();
    const char* name = nullptr;
    std::uint64_t length = 0;
    EXPECT_EQ(buffer->GetClassName(&name, &length), STATUS_OK);
    EXPECT_EQ(std::string_view(name, length), "zu::common::ImageBuffer");
    UUID classId{};
    EXPECT_EQ(buffer->GetClassUuid(&classId), STATUS_OK);
    EXPECT_EQ(classId, IImageBuffer::IID);
    // The source name is separate from the class name and has no namespace in front.
    EXPECT_EQ(buffer->GetSourceName(&name, &length), STATUS_OK);
    EXPECT_EQ(std::string_view(name, length), "ImageBuffer");
    EXPECT_EQ(buffer->GetSourceName(nullptr, &length), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(buffer->GetSourceName(&name, nullptr), STATUS_INVALID_ARGUMENT);

    // The concrete type is needed for the casts below: converting to a second or later base can
    // change the address, and each query must return exactly the adjusted one.
    auto* object = static_cast<ImageBuffer*>(buffer.Get());
    // The first five ids lead to the one primary pointer, the next three to bases of their own,
    // and the last two are not supported, which a null expectation stands for.
    struct QueryCase {
        const UUID* iid;
        void* expected;
    } cases[] = {
        {&IInterface::IID, static_cast<IImageBuffer*>(object)},
        {&abi::IParameterCollection::IID, static_cast<IImageBuffer*>(object)},
        {&abi::IValueSource::IID, static_cast<IImageBuffer*>(object)},
        {&IImage::IID, static_cast<IImageBuffer*>(object)},
        {&IImageBuffer::IID, static_cast<IImageBuffer*>(object)},
        {&abi::ISerializable::IID, static_cast<abi::ISerializable*>(object)},
        {&abi::IValueSourceConnection::IID, static_cast<abi::IValueSourceConnection*>(object)},
        {&abi::IParameterChangeHandler::IID, static_cast<abi::IParameterChangeHandler*>(object)},
        {&abi::IVariant::IID, nullptr},
        {&abi::IParameter::IID, nullptr},
    };
    for (const QueryCase& c : cases) {
        void* out = nullptr;
        EXPECT_EQ(buffer->QueryInterface(c.iid, &out),
                  c.expected ? STATUS_OK : STATUS_NO_INTERFACE);
        EXPECT_EQ(out, c.expected);
        // A successful query adds a reference, which is given back here. One forgotten, or one
        // taken by SupportsInterface, would show in the count of 1 checked after the loop.
        if (out != nullptr) static_cast<IInterface*>(out)->Release();
        // Starts as the opposite of the expected answer, so a call that wrote nothing fails.
        bool supported = !c.expected;
        EXPECT_EQ(buffer->SupportsInterface(c.iid, &supported), STATUS_OK);
        EXPECT_EQ(supported, c.expected != nullptr);
    }
    EXPECT_EQ(buffer->GetRefCount(), 1u);

    // Made from the id of its third interface, the object still hands out
    // its primary pointer.
    InterfacePtr<IInterface> created;
    created.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IValueSourceConnection::IID));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetRefCount(), 1u);
    EXPECT_EQ(created.Query<IImageBuffer>(), static_cast<void*>(created.Get()));
}

TEST(ImageBufferAllocation, SizesAndStridesFollowTheRequest) {
    // For 3 by 2 pixels with four float channels, a row takes 3 * 4 * 4 = 48 bytes and both rows
    // 96. Row stride and data size are in bytes, but the pixel stride counts components: it is 4
    // here, not 16, and the component stride is 1 even for floats.
    struct Case {
        std::int64_t width, height;
        std::int32_t channels;
        DataType type;
        std::int64_t rowStride, dataSize;
        std::int32_t pixelStride;
    } cases[] = {
        {3, 2, 4, TYPE_FLOAT, 48, 96, 4},
        {5, 5, 1, TYPE_BYTE, 5, 25, 1},
        {7, 3, 3, TYPE_BYTE, 21, 63, 3},
        {1, 1, 3, TYPE_FLOAT, 12, 12, 3},
    };
    // One buffer serves all cases, so every later request also has to replace the sizes and the
    // pixels of the one before.
    InterfacePtr<IImageBuffer> buffer = NewImageBuffer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowStride);
        ASSERT_EQ(buffer->Allocate(c.width, c.height, c.channels, c.type), STATUS_OK);
        std::int64_t width = 0, height = 0, rowStride = 0, dataSize = 0;
        // The layout starts at -1 because the expected value is 0, which an untouched variable
        // could otherwise imitate.
        std::int32_t channels = 0, pixelStride = 0, componentStride = 0, layout = -1;
        DataType type = TYPE_VOID;
        EXPECT_EQ(buffer->GetWidth(&width), STATUS_OK);
        EXPECT_EQ(buffer->GetHeight(&height), STATUS_OK);
        EXPECT_EQ(buffer->GetChannelCount(&channels), STATUS_OK);
        EXPECT_EQ(buffer->GetComponentType(&type), STATUS_OK);
        EXPECT_EQ(buffer->GetRowStride(&rowStride), STATUS_OK);
        EXPECT_EQ(buffer->GetDataSize(&dataSize), STATUS_OK);
        EXPECT_EQ(buffer->GetPixelStride(&pixelStride), STATUS_OK);
        EXPECT_EQ(buffer->GetComponentStride(&componentStride), STATUS_OK);
        EXPECT_EQ(buffer->GetLayoutValue(&layout), STATUS_OK);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(rowStride, c.rowStride);
        EXPECT_EQ(dataSize, c.dataSize);
        EXPECT_EQ(pixelStride, c.pixelStride);
        EXPECT_EQ(componentStride, 1);
        EXPECT_EQ(layout, 0);

        void* data = DataOf(buffer);
        const void* constData = nullptr;
        EXPECT_EQ(buffer->GetConstData(&constData), STATUS_OK);
        EXPECT_EQ(constData, data);
        // The start of the pixels must lie on a 64-byte boundary whatever the size, even for the
        // case of a single 12-byte pixel.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 64, 0u);
        // The whole block is ours to write.
        std::memset(data, 0xab, static_cast<std::size_t>(dataSize));
        // A new allocation begins with this buffer as its only holder.
        EXPECT_EQ(ShareCountOf(buffer), 1);
    }
}

TEST(ImageBufferAllocation, InvalidRequestsKeepThePreviousPixels) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The overflow cases fail at different steps. A width of about 2^62 with 16 bytes per pixel
    // already exceeds 64 bits in the row. With 2^31 by 2^31 a row of 2^35 bytes fits, but the
    // total of 2^66 does not. In the third, 2^61 * 4 = 2^63 is just one more than the largest
    // signed value.
    struct Case {
        const char* what;
        std::int64_t width, height;
        std::int32_t channels;
        DataType type;
    } cases[] = {
        {"zero width", 0, 4, 1, TYPE_BYTE},
        {"negative height", 4, -1, 1, TYPE_BYTE},
        {"two channels", 4, 4, 2, TYPE_BYTE},
        {"five channels", 4, 4, 5, TYPE_FLOAT},
        {"double components", 4, 4, 1, TYPE_DOUBLE},
        {"void components", 4, 4, 1, TYPE_VOID},
        {"row stride overflows", kMax / 2, 1, 4, TYPE_FLOAT},
        {"byte size overflows", std::int64_t{1} << 31, std::int64_t{1} << 31, 4, TYPE_FLOAT},
        {"byte size one past the largest", std::int64_t{1} << 61, 4, 1, TYPE_BYTE},
        {"largest width and height", kMax, kMax, 1, TYPE_BYTE},
    };
    InterfacePtr<IImageBuffer> buffer = NewImageBuffer();
    ASSERT_EQ(buffer->Allocate(2, 2, 1, TYPE_BYTE), STATUS_OK);
    void* pixels = DataOf(buffer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(buffer->Allocate(c.width, c.height, c.channels, c.type), STATUS_INVALID_ARGUMENT);
        // The same pointer and the old width together show that the request was checked in full
        // before anything was changed.
        EXPECT_EQ(DataOf(buffer), pixels);
        std::int64_t width = 0;
        EXPECT_EQ(buffer->GetWidth(&width), STATUS_OK);
        EXPECT_EQ(width, 2);
    }
}

TEST(ImageBufferAllocation, MemoryThatCannotBeObtainedLeavesNoStorage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Their allocators abort on requests they cannot serve instead of failing.
    constexpr bool kHugeRequestsFail = false;
#else
    // Says whether a huge request can be expected to fail normally in this build; the last case
    // runs only if so.
    constexpr bool kHugeRequestsFail = true;
#endif
    // These requests have valid arguments, so they get past the checks that answer
    // STATUS_INVALID_ARGUMENT and fail later. The second allows 0 allocations, so the very first
    // one fails; the third asks for 2^30 * 2^28 = 2^58 bytes.
    struct Case {
        const char* what;
        std::int64_t width, height;
        std::optional<std::uint64_t> allowedAllocations;
        bool runs;
    } cases[] = {
        {"the largest object size, refused before allocating",
         std::numeric_limits<std::int64_t>::max(), 1, std::nullopt, true},
        {"no memory for the record", 4, 4, 0, true},
        {"2^58 bytes of pixels, which no machine provides", std::int64_t{1} << 30,
         std::int64_t{1} << 28, std::nullopt, kHugeRequestsFail},
    };
    InterfacePtr<IImageBuffer> buffer = NewImageBuffer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.runs) continue;
        // Every case starts with pixels in place, since losing them is part of what is checked.
        ASSERT_EQ(buffer->Allocate(2, 2, 1, TYPE_BYTE), STATUS_OK);
        Status status = STATUS_OK;
        {
            // The failure lasts as long as this object, and the block ends before the checks,
            // which may need memory themselves. It is optional because only one case limits the
            // allocations.
            std::optional<AllocationFailure> failure;
            if (c.allowedAllocations) failure.emplace(*c.allowedAllocations);
            status = buffer->Allocate(c.width, c.height, 1, TYPE_BYTE);
        }
        // Unlike a refused argument, this failure costs the buffer its old pixels: it ends up as
        // if it had been deallocated.
        EXPECT_EQ(status, STATUS_ERROR);
        EXPECT_FALSE(IsAllocated(buffer));
        std::int64_t width = 0;
        EXPECT_EQ(buffer->GetWidth(&width), STATUS_INVALID_OPERATION);
        EXPECT_EQ(buffer->ShareData(NewImageBuffer().Get()), STATUS_INVALID_OPERATION);
    }
}

TEST(ImageBufferAllocation, CreationWithoutMemoryGivesNull) {
    IInterface* created = nullptr;
    {
        // Limited to this block so that memory is available again when the result is checked.
        const AllocationFailure failure;
        created = ZU_VERSIONED(ZuCreateCommonObject)(&IImageBuffer::IID);
    }
    EXPECT_EQ(created, nullptr);
}

TEST(ImageBufferAllocation, WithoutPixelsAccessorsRefuseBeforeLookingAtTheOut) {
    InterfacePtr<IImageBuffer> buffer = NewImageBuffer();
    EXPECT_FALSE(IsAllocated(buffer));
    // IsAllocated needs no pixels to answer, so here the null argument itself is refused.
    // Deallocating an empty buffer is no error either.
    EXPECT_EQ(buffer->IsAllocated(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(buffer->Deallocate(), STATUS_OK);

    IImageBuffer* b = buffer.Get();
    // Each accessor with a real out and with a null one.
    auto accessors = [b](bool nullOut) -> std::vector<Status> {
        // Several accessors write to the same variable, which does no harm because only their
        // statuses are returned.
        std::int64_t i64 = 0;
        std::int32_t i32 = 0;
        DataType type = TYPE_VOID;
        const void* constData = nullptr;
        void* data = nullptr;
        return {b->GetWidth(nullOut ? nullptr : &i64),
                b->GetHeight(nullOut ? nullptr : &i64),
                b->GetChannelCount(nullOut ? nullptr : &i32),
                b->GetComponentType(nullOut ? nullptr : &type),
                b->GetLayoutValue(nullOut ? nullptr : &i32),
                b->GetRowStride(nullOut ? nullptr : &i64),
                b->GetComponentStride(nullOut ? nullptr : &i32),
                b->GetPixelStride(nullOut ? nullptr : &i32),
                b->GetDataSize(nullOut ? nullptr : &i64),
                b->GetConstData(nullOut ? nullptr : &constData),
                b->GetData(nullOut ? nullptr : &data),
                b->GetShareCount(nullOut ? nullptr : &i32)};
    };
    // Without pixels even a null out gives STATUS_INVALID_OPERATION: the state is checked before
    // the argument. Once pixels exist, the same null calls give STATUS_INVALID_ARGUMENT.
    for (bool nullOut : {false, true})
        for (Status status : accessors(nullOut)) EXPECT_EQ(status, STATUS_INVALID_OPERATION);

    ASSERT_EQ(buffer->Allocate(4, 4, 1, TYPE_BYTE), STATUS_OK);
    for (Status status : accessors(true)) EXPECT_EQ(status, STATUS_INVALID_ARGUMENT);
    for (Status status : accessors(false)) EXPECT_EQ(status, STATUS_OK);

    EXPECT_EQ(buffer->Deallocate(), STATUS_OK);
    EXPECT_FALSE(IsAllocated(buffer));
    // After Deallocate the accessors must refuse again, so no size may outlive the pixels it
    // described.
    for (Status status : accessors(false)) EXPECT_EQ(status, STATUS_INVALID_OPERATION);
}

TEST(ImageBufferSharing, BuffersShareOnePixelRecord) {
    InterfacePtr<IImageBuffer> a = NewImageBuffer();
    InterfacePtr<IImageBuffer> b = NewImageBuffer();
    // A buffer without pixels has nothing to share, even though the target is valid.
    EXPECT_EQ(a->ShareData(b.Get()), STATUS_INVALID_OPERATION);
    ASSERT_EQ(a->Allocate(3, 2, 4, TYPE_FLOAT), STATUS_OK);
    EXPECT_EQ(a->ShareData(nullptr), STATUS_INVALID_ARGUMENT);

    ASSERT_EQ(a->ShareData(b.Get()), STATUS_OK);
    // Either buffer reports the count of the common record, not a count of its own.
    EXPECT_EQ(ShareCountOf(a), 2);
    EXPECT_EQ(ShareCountOf(b), 2);
    EXPECT_EQ(DataOf(a), DataOf(b));
    std::int64_t width = 0, dataSize = 0;
    EXPECT_EQ(b->GetWidth(&width), STATUS_OK);
    EXPECT_EQ(b->GetDataSize(&dataSize), STATUS_OK);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(dataSize, 96);
    // Float 5 is the second component of the second pixel, as a pixel has four. Writing through
    // one buffer and reading through the other shows that the pixels were not copied.
    static_cast<float*>(DataOf(a))[5] = 2.5f;
    EXPECT_EQ(static_cast<float*>(DataOf(b))[5], 2.5f);

    // Sharing with itself, or again with the same target, changes nothing.
    EXPECT_EQ(a->ShareData(a.Get()), STATUS_OK);
    EXPECT_EQ(a->ShareData(b.Get()), STATUS_OK);
    EXPECT_EQ(ShareCountOf(a), 2);

    // Reallocating one of them leaves the other with the shared pixels.
    void* shared = DataOf(a);
    ASSERT_EQ(b->Allocate(5, 5, 1, TYPE_BYTE), STATUS_OK);
    // The old record is still held by the other buffer, so its address cannot be given out again
    // and different pointers do mean different records.
    EXPECT_NE(DataOf(b), shared);
    EXPECT_EQ(DataOf(a), shared);
    EXPECT_EQ(ShareCountOf(a), 1);
    EXPECT_EQ(ShareCountOf(b), 1);
    EXPECT_EQ(static_cast<float*>(DataOf(a))[5], 2.5f);

    // Deallocating one of them leaves the other the only owner.
    ASSERT_EQ(a->ShareData(b.Get()), STATUS_OK);
    EXPECT_EQ(a->Deallocate(), STATUS_OK);
    EXPECT_FALSE(IsAllocated(a));
    EXPECT_TRUE(IsAllocated(b));
    EXPECT_EQ(ShareCountOf(b), 1);
    // The pixels outlive the buffer that first allocated them; who made the record does not
    // matter, only who still holds it.
    EXPECT_EQ(DataOf(b), shared);
}

TEST(ImageBufferSharing, TheTargetLetsGoOfItsOwnRecord) {
    InterfacePtr<IImageBuffer> a = NewImageBuffer();
    InterfacePtr<IImageBuffer> b = NewImageBuffer();
    InterfacePtr<IImageBuffer> c = NewImageBuffer();
    ASSERT_EQ(a->Allocate(2, 2, 1, TYPE_BYTE), STATUS_OK);
    ASSERT_EQ(b->Allocate(4, 4, 3, TYPE_BYTE), STATUS_OK);
    // The target of the later share thus holds a record that a third buffer also uses, so letting
    // go of it must lower a count and not free the memory.
    ASSERT_EQ(b->ShareData(c.Get()), STATUS_OK);
    ASSERT_EQ(ShareCountOf(c), 2);

    ASSERT_EQ(a->ShareData(b.Get()), STATUS_OK);
    EXPECT_EQ(ShareCountOf(a), 2);
    // Falls from 2 to 1, because one of its two holders has moved to another record. Left at 2,
    // the record would never be freed.
    EXPECT_EQ(ShareCountOf(c), 1);
    EXPECT_NE(DataOf(c), DataOf(b));

    // Releasing buffers that share a record frees it once, with the last.
    b.Reset();
    EXPECT_EQ(ShareCountOf(a), 1);
}

TEST(ImageBufferSharing, RefusesTargetsOfAnotherImplementation) {
    InterfacePtr<IImageBuffer> buffer = NewImageBuffer();
    ASSERT_EQ(buffer->Allocate(2, 2, 1, TYPE_BYTE), STATUS_OK);
    // Built without run-time type information, as some hosts are.
    int calls = 0;
    ImpostorImageBuffer impostor(&calls);

    // The target implements the interface but is not the library's own class, so it has no pixel
    // record that could be replaced. The refusal must leave no trace: no counted call, no extra
    // reference and no change in the share count.
    EXPECT_EQ(buffer->ShareData(impostor.Get()), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(impostor.RefCount(), 1u);
    EXPECT_EQ(ShareCountOf(buffer), 1);
}

TEST(ImageBufferConcurrency, BuffersSharingARecordAreReleasedOnManyThreads) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    // A race shows only in some interleavings, so the whole set-up is repeated with new buffers.
    for (int round = 0; round < kRounds; ++round) {
        InterfacePtr<IImageBuffer> source = NewImageBuffer();
        ASSERT_EQ(source->Allocate(16, 16, 4, TYPE_FLOAT), STATUS_OK);
        std::vector<InterfacePtr<IImageBuffer>> buffers;
        for (int i = 0; i < kThreads; ++i) {
            buffers.push_back(NewImageBuffer());
            ASSERT_EQ(source->ShareData(buffers.back().Get()), STATUS_OK);
        }
        // Eight targets and the source make 9 holders.
        ASSERT_EQ(ShareCountOf(source), kThreads + 1);
        // The source goes too, so the last release can happen on any thread.
        buffers.push_back(std::move(source));

        // Each thread writes its own pixel, then lets go of its buffer; the
        // writes must all be done before the last release frees the memory.
        std::vector<std::thread> threads;
        // Moving the handle into the thread leaves an empty one in the vector, so the thread alone
        // decides when its buffer goes. The lambda is mutable because Reset changes the captured
        // handle.
        for (std::size_t i = 0; i < buffers.size(); ++i)
            threads.emplace_back([i, held = std::move(buffers[i])]() mutable {
                // Thread i writes byte i, so the nine threads touch bytes 0 to 8 of a block of 16
                // * 16 * 4 * 4 = 4096. Distinct bytes can be written at the same time without a
                // data race.
                static_cast<unsigned char*>(DataOf(held))[i] = 1;
                held.Reset();
            });
        // All threads have to finish before the vector goes, since destroying a thread that is
        // still joinable ends the program.
        for (auto& thread : threads) thread.join();
    }
}

}  // namespace
}  // namespace zu::common::test
