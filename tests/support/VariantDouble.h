/*
 * Implements the whole variant interface with three kinds of behavior. Serialize and Deserialize
 * forward to function fields that a test replaces before it passes the double to an archive. The
 * typed accessors are generated from the accessor list, and each lands in Refuse or Take by its
 * role; the array form of Take leads to StoreArray, which fills text and textSet. QueryInterface
 * consults answersSerializable on each call, so a test can switch the answer at any time.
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

    std::function<Status(abi::IOutputArchive*)> serialize = [](abi::IOutputArchive*) {
        return STATUS_OK;
    };
    std::function<Status(abi::IInputArchive*)> deserialize = [](abi::IInputArchive*) {
        return STATUS_OK;
    };
    std::string text;
    // Tells an empty string that was stored from no string at all, as text is empty in both cases.
    bool textSet = false;
    // Cleared, the double denies having ISerializable.
    bool answersSerializable = true;

    Status QueryInterface(const UUID* iid, void** out) noexcept override {
        // The null test has to come before the comparison, which reads the id. A null id and every
        // other interface go to the normal lookup.
        if (!answersSerializable && iid != nullptr && *iid == abi::ISerializable::IID) {
            if (out != nullptr) *out = nullptr;
            return STATUS_NO_INTERFACE;
        }
        return ImplementInterface::QueryInterface(iid, out);
    }

    // The operation is noexcept, so an exception from the test's function, or a call while the
    // field is empty, ends the process.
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
        // Decided at compile time, because text.assign does not compile for elements of other
        // types. The code is tested as well, so char data under another code is refused.
        if constexpr (std::is_same_v<Element, char>) {
            if (type == TYPE_STRING) {
                try {
                    // The length comes from count, so zero characters inside the text are kept.
                    text.assign(data, count);
                } catch (...) {  // out of memory: this operation must not raise
                    return STATUS_ERROR;
                }
                // Set only after the copy succeeded; a failed one leaves the flag as it was.
                textSet = true;
                return STATUS_OK;
            }
        }
        return STATUS_NOT_IMPLEMENTED;
    }

    // These return without writing to their out parameters, so a caller has to look at the status
    // before it uses a result.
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

    // Every typed accessor refuses, but the setters of strings and arrays,
    // whose values StoreArray takes.
    template <class... Arguments>
    static Status Refuse(DataType, Arguments...) noexcept {
        return STATUS_NOT_IMPLEMENTED;
    }
    template <class Value>
    static Status Take(DataType, Value) noexcept {
        return STATUS_NOT_IMPLEMENTED;
    }
    // Chosen by the number of arguments: a code with a pointer and a count comes here, a code with
    // a single value goes to the overload above.
    template <class Element>
    Status Take(DataType type, const Element* data, std::uint64_t count) noexcept {
        return StoreArray(type, data, count);
    }
#define ZU_DOUBLE_Get Refuse
#define ZU_DOUBLE_GetData Refuse
#define ZU_DOUBLE_Set Take
#define ZU_DOUBLE_ARGUMENTS(...) __VA_ARGS__
// Role is pasted onto ZU_DOUBLE_ to pick the target, so Set calls Take, while Get and GetData call
// Refuse. Arguments arrives as a list in parentheses, which ZU_DOUBLE_ARGUMENTS strips: (data,
// count) becomes data, count behind the code.
#define ZU_VARIANT_ACCESSOR(Role, Kind, Name, Parameters, Arguments, Code, Enumerator, ...) \
    Status Name Parameters noexcept override {                                              \
        return ZU_DOUBLE_##Role(Enumerator, ZU_DOUBLE_ARGUMENTS Arguments);                 \
    }
#include "zu/common/api/VariantAccessors.def"
#undef ZU_DOUBLE_ARGUMENTS
#undef ZU_DOUBLE_Set
#undef ZU_DOUBLE_GetData
#undef ZU_DOUBLE_Get
};

}  // namespace zu::common::test
