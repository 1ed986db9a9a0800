#pragma once

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// An interface pointer that the caller keeps alive, with the client methods
// of InterfacePtr<I> (an archive's AddString, GetScalar and the rest) but no
// reference of its own: a call that already holds the object uses it without
// the two atomic reference-count steps an owning holder costs. A moved-from
// holder is empty, so a scope it opened is left once.
template <class I>
class BorrowedInterface : public InterfacePtrMethods<BorrowedInterface<I>, I> {
public:
    explicit BorrowedInterface(I* ptr) noexcept : m_ptr(ptr) {}
    BorrowedInterface(const BorrowedInterface&) noexcept = default;
    BorrowedInterface(BorrowedInterface&& other) noexcept : m_ptr(other.m_ptr) {
        other.m_ptr = nullptr;
    }
    BorrowedInterface& operator=(const BorrowedInterface&) = delete;
    BorrowedInterface& operator=(BorrowedInterface&&) = delete;

    I* Get() const noexcept { return m_ptr; }
    I* operator->() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

private:
    I* m_ptr;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
