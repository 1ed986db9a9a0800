#pragma once

// An IVariant of another implementation: it keeps its value in a Variant of
// the library and answers every call by forwarding it, except that it can
// report another code or fail GetType. It counts the calls it receives, so a
// test can see whether a source was consulted at all.

#include <cstdint>
#include <optional>
#include <string_view>

#include "variant/Variant.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::test {

class ForeignVariant : public ImplementInterface<ForeignVariant, abi::IVariant> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::ForeignVariant";

    ForeignVariant() { m_inner.Attach(new abi::ZU_IMPL_NAMESPACE::Variant()); }

    // The value this variant forwards to.
    abi::IVariant* Inner() const noexcept { return m_inner.Get(); }
    // GetType answers this code instead of the held one.
    std::optional<std::int64_t> m_reportedType;
    // GetType fails with this status when it is not STATUS_OK.
    Status m_getTypeStatus = STATUS_OK;
    // Every call received, GetType included.
    int m_calls = 0;

    Status Clone(abi::IInterface** out) noexcept override {
        return Forward<&abi::IVariant::Clone>(out);
    }
    Status HoldsValue(bool* out) noexcept override {
        return Forward<&abi::IVariant::HoldsValue>(out);
    }
    Status Clear() noexcept override { return Forward<&abi::IVariant::Clear>(); }
    Status GetType(std::int64_t* out) noexcept override {
        ++m_calls;
        if (m_getTypeStatus != STATUS_OK) return m_getTypeStatus;
        if (m_reportedType && out != nullptr) {
            *out = *m_reportedType;
            return STATUS_OK;
        }
        return m_inner->GetType(out);
    }
    Status GetElementCount(std::uint64_t* out) noexcept override {
        return Forward<&abi::IVariant::GetElementCount>(out);
    }
    Status GetElementSize(std::uint64_t* out) noexcept override {
        return Forward<&abi::IVariant::GetElementSize>(out);
    }
    Status GetByteSize(std::uint64_t* out) noexcept override {
        return Forward<&abi::IVariant::GetByteSize>(out);
    }
    Status MakeCopy(abi::IVariant** out) noexcept override {
        return Forward<&abi::IVariant::MakeCopy>(out);
    }
    Status CopyFrom(abi::IVariant* source) noexcept override {
        return Forward<&abi::IVariant::CopyFrom>(source);
    }
    Status CloneFrom(abi::IVariant* source) noexcept override {
        return Forward<&abi::IVariant::CloneFrom>(source);
    }
    Status MoveFrom(abi::IVariant* source) noexcept override {
        return Forward<&abi::IVariant::MoveFrom>(source);
    }

#define ZU_VARIANT_ACCESSOR(Role, Kind, Name, Parameters, Arguments, ...) \
    Status Name Parameters noexcept override { return Forward<&IVariant::Name> Arguments; }
#include "zu/common/api/VariantAccessors.def"

private:
    template <auto Operation, class... Args>
    Status Forward(Args... args) noexcept {
        ++m_calls;
        return (m_inner.Get()->*Operation)(args...);
    }

    InterfacePtr<abi::IVariant> m_inner;
};

}  // namespace zu::common::test
