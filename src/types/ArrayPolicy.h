#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "foundation/BorrowedInterface.h"
#include "types/CodeTraits.h"
#include "types/PolicyBase.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Guarded.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Codes 57 to 63: a string (C std::string, E char) or a numeric array (C a
// vector of E), stored as a copy of its elements.
template <class C, class E>
class ArrayPolicy final : public ReadsDataEitherWay<ArrayPolicy<C, E>> {
public:
    using Stored = C;

    // Whether count elements at an address can exist: their bytes must fit in
    // one object of the address space. A larger count is a caller's error,
    // and the end address computed from it would wrap around.
    static constexpr bool FitsInMemory(std::uint64_t count) noexcept {
        return count <= static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(E);
    }

    // A copy of count elements from data; empty for a null address.
    static C ToStored(const E* data, std::uint64_t count) {
        return data == nullptr ? C() : C(data, data + count);
    }

    Status CopyFrom(ValueStorage& storage, IVariant* source, DataType) const noexcept override {
        return Guarded([&] {
            const E* data = nullptr;
            std::uint64_t count = 0;
            if (const Status status = (source->*TraitsOf<C>::GetData)(&data, &count);
                status != STATUS_OK)
                return status;
            if (data != nullptr && !FitsInMemory(count)) return STATUS_INVALID_ARGUMENT;
            Store<Stored>(storage, ToStored(data, count));
            return STATUS_OK;
        });
    }

    Status GetElementCount(const ValueStorage& storage, DataType,
                           std::uint64_t* count) const noexcept override {
        const C* held = std::get_if<C>(&storage);
        if (const Status status = WriteOut(count, held != nullptr ? held->size() : 0);
            status != STATUS_OK)
            return status;
        return held != nullptr ? STATUS_OK : STATUS_ERROR;
    }

    Status GetElementSize(const ValueStorage&, DataType,
                          std::uint64_t* size) const noexcept override {
        return WriteOut(size, sizeof(E));
    }

    Status Serialize(IOutputArchive* archive, DataType,
                     const ValueStorage& storage) const noexcept override {
        return Guarded([&] {
            const BorrowedInterface<IOutputArchive> output(archive);
            const C& value = std::get<C>(storage);
            if constexpr (std::is_same_v<C, std::string>)
                output.AddString(kDataKey, value);
            else
                output.AddArray(kDataKey, value);
            return STATUS_OK;
        });
    }

    // Reads "Data" through the reads of input (an archive holder or
    // MemberReads).
    template <class Input>
    static Status ReadData(const Input& input, ValueStorage& storage) noexcept {
        return Guarded([&] {
            C value = input.template GetArray<C>(kDataKey);
            Store<Stored>(storage, std::move(value));
            return STATUS_OK;
        });
    }
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
