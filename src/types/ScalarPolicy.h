/*
 * Handles a value made of one element: it is kept widened in the storage and turned back into T
 * only when it is handed out or written. Serialize narrows the stored word and picks the archive
 * call by T, while ReadData goes the other way, from input to widened word. The policy holds no
 * state, so storage and code come in with each call.
 */
#pragma once

#include <type_traits>
#include <variant>

#include "foundation/BorrowedInterface.h"
#include "types/CodeTraits.h"
#include "types/PolicyBase.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Guarded.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Codes 1 to 9 and TYPE_POINTER: one element of type T, stored widened (an
// address as itself). An address is written for information only and reads
// back as the null address.
template <class T>
class ScalarPolicy final : public ReadsDataEitherWay<ScalarPolicy<T>> {
public:
    using Stored = std::conditional_t<std::is_pointer_v<T>, T, WideElement<T>>;

    static Stored ToStored(T value) noexcept {
        if constexpr (std::is_pointer_v<T>)
            return value;
        else
            return Widen(value);
    }
    // Narrowing drops high bits: a stored 300 comes out of an unsigned 8-bit T as 44.
    static T FromStored(Stored stored) noexcept {
        if constexpr (std::is_pointer_v<T>)
            return stored;
        else
            return Narrow<T>(stored);
    }

    Status CopyFrom(ValueStorage& storage, IVariant* source, DataType) const noexcept override {
        return CopyThroughGetter<ScalarPolicy, T>(storage, source);
    }
    Status GetElementCount(const ValueStorage&, DataType,
                           std::uint64_t* count) const noexcept override {
        return WriteOut(count, 1);
    }
    Status GetElementSize(const ValueStorage&, DataType,
                          std::uint64_t* size) const noexcept override {
        // The size of T, not of its widened form: a float reports 4 although a double is stored.
        return WriteOut(size, sizeof(T));
    }

    Status Serialize(IOutputArchive* archive, DataType,
                     const ValueStorage& storage) const noexcept override {
        return Guarded([&] {
            const BorrowedInterface<IOutputArchive> output(archive);
            // Throws std::bad_variant_access if the storage holds another alternative, hence the
            // Guarded around it in a noexcept method.
            const T value = FromStored(std::get<Stored>(storage));
            // bool must be tested first, since it is an integral type too and would otherwise
            // reach AddIntegral.
            if constexpr (std::is_same_v<T, bool>)
                output.AddBool(kDataKey, value);
            else if constexpr (std::is_pointer_v<T>)
                output.AddPointer(kDataKey, value);
            else if constexpr (std::is_floating_point_v<T>)
                output.AddFloatingPointNumber(kDataKey, value);
            else
                output.AddIntegral(kDataKey, value);
            return STATUS_OK;
        });
    }

    // Reads "Data" through the reads of input (an archive holder or
    // MemberReads).
    template <class Input>
    static Status ReadData(const Input& input, ValueStorage& storage) noexcept {
        return Guarded([&] {
            T value{};
            // For an address nothing is read, so a missing "Data" does not matter and null is
            // stored.
            if constexpr (!std::is_pointer_v<T>) value = input.template GetScalar<T>(kDataKey);
            Store<Stored>(storage, ToStored(value));
            return STATUS_OK;
        });
    }
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
