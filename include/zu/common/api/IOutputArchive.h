#pragma once

#include "zu/common/api/DataType.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::abi {
inline namespace v1_5d {

class IOutputArchive : public DeclareInterface<0x01ea2a73, 0x9ea3, 0x52d2, 0xb4, 0xd5, 0x0807, 0x83cad261, IInterface> {
public:
    // Ends all open scopes and closes the archive for writing.
    virtual Status Close() noexcept = 0;
    virtual Status IsCurrentObject(bool* out) noexcept = 0;
    virtual Status IsCurrentArray(bool* out) noexcept = 0;
    virtual Status BeginArrayScope(const char* key, std::uint64_t keyLength) noexcept = 0;
    virtual Status BeginObjectScope(const char* key, std::uint64_t keyLength) noexcept = 0;
    // Ends the current scope and attaches it to its parent.
    virtual Status EndScope() noexcept = 0;
    // Each keyed operation is followed by its element form, which appends to
    // the current array scope.
    virtual Status AddNull(const char* key, std::uint64_t keyLength) noexcept = 0;
    virtual Status AppendNull() noexcept = 0;
    virtual Status AddBool(const char* key, std::uint64_t keyLength, bool value) noexcept = 0;
    virtual Status AppendBool(bool value) noexcept = 0;
    virtual Status AddIntegral(const char* key, std::uint64_t keyLength, DataType type,
                               std::int64_t value) noexcept = 0;
    virtual Status AppendIntegral(DataType type, std::int64_t value) noexcept = 0;
    virtual Status AddPointer(const char* key, std::uint64_t keyLength,
                              const void* value) noexcept = 0;
    virtual Status AppendPointer(const void* value) noexcept = 0;
    virtual Status AddFloatingPointNumber(const char* key, std::uint64_t keyLength, DataType type,
                                          double value) noexcept = 0;
    virtual Status AppendFloatingPointNumber(DataType type, double value) noexcept = 0;
    virtual Status AddString(const char* key, std::uint64_t keyLength, const char* data,
                             std::uint64_t length) noexcept = 0;
    virtual Status AppendString(const char* data, std::uint64_t length) noexcept = 0;
    // An aggregate, a string or a numeric array, as an array of its elements.
    virtual Status AddArray(const char* key, std::uint64_t keyLength, DataType type,
                            const void* elements, std::uint64_t count) noexcept = 0;
    virtual Status AppendArray(DataType type, const void* elements,
                               std::uint64_t count) noexcept = 0;
    virtual Status AddVariant(const char* key, std::uint64_t keyLength,
                              IVariant* variant) noexcept = 0;
    virtual Status AppendVariant(IVariant* variant) noexcept = 0;
    // The whole document as text, into a file (UTF-8 path) or a variant.
    // STATUS_ERROR when the file cannot be written or its mode forbids it;
    // a file replaced whole (not one written in place) keeps its old text.
    virtual Status SaveToFile(const char* path, std::uint64_t pathLength) noexcept = 0;
    virtual Status SaveToVariant(std::uint64_t reserved1, std::uint64_t reserved2,
                                 IVariant* target) noexcept = 0;

protected:
    ~IOutputArchive() = default;
};

}  // namespace v1_5d
}  // namespace zu::common::abi

// The client methods of InterfacePtr<IOutputArchive>, here so that every translation unit
// that knows the interface sees the same holder type.
#include "internal/zu/common/IOutputArchive.h"
