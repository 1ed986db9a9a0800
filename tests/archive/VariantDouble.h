/*
 * Runs as a scripted partner for code that saves or loads variants. A test sets the two function
 * members first, then hands the double over. Serialize and Deserialize forward to those functions,
 * and text handed back through the string setter ends in StoreArray, which records it in text and
 * textSet for the test to read. The remaining typed accessors are generated by macros from the
 * shared list of data types, so the class follows that list without being edited by hand.
 */
#pragma once

// A stand-in for a variant in archive tests: its ISerializable operations run
// the functions a test gives it, SetString keeps the text it receives, and
// every other accessor reports STATUS_NOT_IMPLEMENTED.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IOutputArchive.h"
#include "zu/common/api/ISerializable.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::test {

class VariantDouble : public ImplementInterface<VariantDouble, abi::IVariant, abi::ISerializable> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::VariantDouble";

    // Replace this with another callable, not an empty function: Serialize is noexcept, so the
    // exception from calling an empty one would end the process. The same holds for deserialize.
    std::function<Status(abi::IOutputArchive*)> serialize = [](abi::IOutputArchive*) {
        return STATUS_OK;
    };
    std::function<Status(abi::IInputArchive*)> deserialize = [](abi::IInputArchive*) {
        return STATUS_OK;
    };
    std::string text;
    // Tells a stored empty string from no string at all: after SetString with count 0, text is
    // empty in both cases but this flag is true.
    bool textSet = false;
    // Cleared, the double denies having ISerializable.
    bool answersSerializable = true;

    // Other ids, and a null iid, go on to the base class, so only the one interface disappears.
    // The result is cleared on refusal so the caller is not left with a stale pointer.
    Status QueryInterface(const UUID* iid, void** out) noexcept override {
        if (!answersSerializable && iid != nullptr && *iid == abi::ISerializable::IID) {
            if (out != nullptr) *out = nullptr;
            return STATUS_NO_INTERFACE;
        }
        return ImplementInterface::QueryInterface(iid, out);
    }

    Status Serialize(abi::IOutputArchive* archive) noexcept override { return serialize(archive); }
    Status Deserialize(abi::IInputArchive* archive) noexcept override {
        return deserialize(archive);
    }
    Status IsTransient(bool* out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = false;
        return STATUS_OK;
    }

    // Only strings are kept, as the target of a saved document.
    template <class Element>
    Status StoreArray(DataType type, const Element* data, std::uint64_t count) noexcept {
        // The element type is tested at compile time because text.assign takes chars and would not
        // compile for, say, a double array. The type code is then tested at run time, so chars
        // sent under another code are still refused.
        if constexpr (std::is_same_v<Element, char>) {
            if (type == TYPE_STRING) {
                try {
                    // The count decides the length, so embedded zero bytes are kept: the three
                    // bytes a, 0, b give a text of size 3.
                    text.assign(data, count);
                } catch (...) {  // out of memory: this operation must not raise
                    return STATUS_ERROR;
                }
                // Set only after the assignment succeeded, so a failed copy does not report a text
                // as received.
                textSet = true;
                return STATUS_OK;
            }
        }
        return STATUS_NOT_IMPLEMENTED;
    }

    // None of these writes through its pointer, so a caller's variable keeps its value along with
    // the status.
    Status Clone(abi::IInterface**) noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status HoldsValue(bool*) noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status Clear() noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status GetType(std::int64_t*) noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status GetElementCount(std::uint64_t*) noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status GetElementSize(std::uint64_t*) noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status GetByteSize(std::uint64_t*) noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status MakeCopy(abi::IVariant**) noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status CopyFrom(abi::IVariant*) noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status CloneFrom(abi::IVariant*) noexcept override { return STATUS_NOT_IMPLEMENTED; }
    Status MoveFrom(abi::IVariant*) noexcept override { return STATUS_NOT_IMPLEMENTED; }

// Kinds without a value get no accessors, but they still need a macro because the list names them.
#define ZU_DOUBLE_Void(...)
#define ZU_DOUBLE_None(...)
// The C++ type comes last, as the variadic part, so that commas inside template arguments do not
// split it.
#define ZU_DOUBLE_Scalar(Code, Enumerator, Name, Element, Count, ...)                      \
    Status Get##Name(__VA_ARGS__*) noexcept override { return STATUS_NOT_IMPLEMENTED; } \
    Status Set##Name(__VA_ARGS__) noexcept override { return STATUS_NOT_IMPLEMENTED; }
#define ZU_DOUBLE_Pointer ZU_DOUBLE_Scalar
#define ZU_DOUBLE_Interface ZU_DOUBLE_Scalar
#define ZU_DOUBLE_Aggregate(Code, Enumerator, Name, Element, Count, ...)                   \
    Status Get##Name(__VA_ARGS__*) noexcept override { return STATUS_NOT_IMPLEMENTED; } \
    Status Set##Name(const __VA_ARGS__*) noexcept override { return STATUS_NOT_IMPLEMENTED; }
// The setter is the one generated accessor with behaviour: it passes the enumerator on, which lets
// StoreArray pick out strings.
#define ZU_DOUBLE_Array(Code, Enumerator, Name, Element, Count, ...)                              \
    Status Get##Name(Element*, std::uint64_t*) noexcept override { return STATUS_NOT_IMPLEMENTED; } \
    Status Get##Name##Data(const Element**, std::uint64_t*) noexcept override {                  \
        return STATUS_NOT_IMPLEMENTED;                                                            \
    }                                                                                             \
    Status Set##Name(const Element* data, std::uint64_t count) noexcept override {               \
        return StoreArray(Enumerator, data, count);                                               \
    }
// Pastes the kind onto the prefix to select one of the macros above, so a new kind in the list
// needs a macro here before this compiles.
#define ZU_DOUBLE_ACCESSORS(Kind, ...) ZU_DOUBLE_##Kind(__VA_ARGS__)
    ZU_DATA_TYPES(ZU_DOUBLE_ACCESSORS)
#undef ZU_DOUBLE_ACCESSORS
#undef ZU_DOUBLE_Array
#undef ZU_DOUBLE_Aggregate
#undef ZU_DOUBLE_Interface
#undef ZU_DOUBLE_Pointer
#undef ZU_DOUBLE_Scalar
#undef ZU_DOUBLE_None
#undef ZU_DOUBLE_Void
};

}  // namespace zu::common::test
