#pragma once

#include <cstdint>
#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/IInterface.h"
#include "zu/common/api/Status.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The members of the object that holds a value in a loaded document, read
// without the archive's interface: each operation gives what the input
// archive's operation of the same name gives for that member while the
// object is the archive's current scope.
class ValueMemberReader {
public:
    virtual Status GetStringView(std::string_view key, std::string_view& text) noexcept = 0;
    virtual Status GetNull(std::string_view key) noexcept = 0;
    virtual Status GetScalar(std::string_view key, DataType type, void* value) noexcept = 0;
    virtual Status GetAggregate(std::string_view key, DataType type, void* buffer) noexcept = 0;
    virtual Status GetArray(std::string_view key, DataType type, void* buffer,
                            std::uint64_t* size) noexcept = 0;

protected:
    ~ValueMemberReader() = default;
};

// The mark of this copy of the library. Its symbols are hidden, so every
// module that holds a copy (another version, one built with another standard
// library) has a mark of its own.
inline const void* ThisLibraryMark() noexcept {
    static const char mark = 0;
    return &mark;
}

// Answered by the library's values: the library's input archive asks for it
// and lets such a value read its members straight from the document. Not part
// of the binary interface; the id is known to the library alone. Another copy
// of the library answers the same id, so the archive hands over its mark, and
// a value reads from the reader only when the mark is its own: the reader's
// operations take types whose layout another copy may not share. Change the
// id whenever these operations change.
class IReadsValueMembers : public DeclareInterface<0x69e4e2d2, 0x3ff3, 0x4fd3, 0x81, 0x3b, 0x92bd,
                                                   0xb33606ec, IInterface> {
public:
    // Reads the value from reader, with the status and the value that
    // reading it through the archive's interface gives; *done false (and
    // nothing read or changed) where the value must be read through the
    // interface instead, as when library is not this copy's mark.
    virtual Status ReadValueMembers(const void* library, ValueMemberReader& reader,
                                    bool* done) noexcept = 0;

protected:
    ~IReadsValueMembers() = default;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
