#pragma once

#include <cstddef>
#include <variant>

#include "foundation/BorrowedInterface.h"
#include "types/CodeTraits.h"
#include "types/PolicyBase.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Guarded.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// Codes 13 to 56: the fixed record R, stored as its widened elements in the
// first slots of four (or, for a matrix, sixteen) with the rest zero.
template <class R>
class AggregatePolicy final : public ReadsDataEitherWay<AggregatePolicy<R>> {
public:
    using Element = typename R::value_type;
    static constexpr std::size_t kCount = R::size();
    using Stored = WideRecord<Element, kCount>;

    // Writes the widened record over stored, the slots past it zero.
    static void Fill(Stored& stored, const R& record) noexcept {
        for (std::size_t i = 0; i < kCount; ++i) stored[i] = Widen(record[i]);
        // A record of three elements in four slots gets stored[3] = 0 here; a record that fills
        // its slots skips the loop.
        for (std::size_t i = kCount; i < stored.size(); ++i) stored[i] = 0;
    }
    static Stored ToStored(const R& record) noexcept {
        // Left without an initializer because Fill writes every slot, elements first and zeros
        // after.
        Stored stored;
        Fill(stored, record);
        return stored;
    }
    static R FromStored(const Stored& stored) noexcept {
        R record;
        // Reads the first kCount slots only, so the padding never reaches the record.
        for (std::size_t i = 0; i < kCount; ++i) record[i] = Narrow<Element>(stored[i]);
        return record;
    }

    Status CopyFrom(ValueStorage& storage, IVariant* source, DataType) const noexcept override {
        return CopyThroughGetter<AggregatePolicy, R>(storage, source);
    }
    Status GetElementCount(const ValueStorage&, DataType,
                           std::uint64_t* count) const noexcept override {
        // Counts the record's own elements, not the slots, and doesn't look at the storage.
        return WriteOut(count, kCount);
    }
    Status GetElementSize(const ValueStorage&, DataType,
                          std::uint64_t* size) const noexcept override {
        // The native element's size, not that of the widened slot.
        return WriteOut(size, sizeof(Element));
    }

    Status Serialize(IOutputArchive* archive, DataType,
                     const ValueStorage& storage) const noexcept override {
        return Guarded([&] {
            BorrowedInterface<IOutputArchive>(archive).AddArray(
                kDataKey, FromStored(std::get<Stored>(storage)));
            return STATUS_OK;
        });
    }

    // Reads "Data" through the reads of input (an archive holder or
    // MemberReads).
    template <class Input>
    static Status ReadData(const Input& input, ValueStorage& storage) noexcept {
        return Guarded([&] {
            const R value = input.template GetAggregate<R>(kDataKey);
            Store<Stored>(storage, ToStored(value));
            return STATUS_OK;
        });
    }
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
