#pragma once

/// \file
/// IOutputArchive: writing values, scopes and objects into a document.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/IInterface.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// Builds a document in memory, scope by scope, and saves it as text. Keys
/// are a pointer and a byte length; in an array scope a keyed operation
/// ignores its key and appends, elsewhere a missing key (null or zero length)
/// gives STATUS_INVALID_ARGUMENT and a later value under the same key replaces
/// the earlier one. While open every operation but saving works; once closed
/// only saving and the two queries do, the others give STATUS_INVALID_OPERATION.
/// A refused call leaves the document as it was.
/// Made by IOutputArchiveFactory::CreateArchive; the client methods of the holder
/// (internal/zu/common/IOutputArchive.h) raise Exception instead of returning a status.
/// Threads: an object is used by one thread at a time; references to it may be added and released
/// from any thread.
class IOutputArchive : public DeclareInterface<0x01ea2a73, 0x9ea3, 0x52d2, 0xb4, 0xd5, 0x0807,
                                               0x83cad261, IInterface> {
public:
    /// Ends all open scopes, innermost first, and closes the archive for
    /// writing; closing again does nothing. STATUS_ERROR when memory runs out,
    /// nothing written lost: the archive stays open and Close can be repeated.
    virtual Status Close() noexcept = 0;
    /// Whether the current scope is the root or an object. A null out gives
    /// STATUS_INVALID_ARGUMENT.
    virtual Status IsCurrentObject(bool* out) noexcept = 0;
    /// Whether the current scope is an array. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status IsCurrentArray(bool* out) noexcept = 0;
    /// Opens an array scope under key (or as the next element of an array);
    /// it joins its parent when it ends. Beyond 256 levels: STATUS_ERROR.
    virtual Status BeginArrayScope(const char* key, std::uint64_t keyLength) noexcept = 0;
    /// As BeginArrayScope, for an object scope.
    virtual Status BeginObjectScope(const char* key, std::uint64_t keyLength) noexcept = 0;
    /// Ends the current scope and attaches it to its parent; with no scope
    /// open it does nothing and gives STATUS_OK.
    virtual Status EndScope() noexcept = 0;
    /// Writes null. Each keyed operation is followed by its element form,
    /// which appends to the current array scope and gives
    /// STATUS_INVALID_OPERATION outside one.
    virtual Status AddNull(const char* key, std::uint64_t keyLength) noexcept = 0;
    /// Appends null to the current array scope.
    virtual Status AppendNull() noexcept = 0;
    /// Writes a boolean (non-zero is true).
    virtual Status AddBool(const char* key, std::uint64_t keyLength, bool value) noexcept = 0;
    /// Appends a boolean to the current array scope.
    virtual Status AppendBool(bool value) noexcept = 0;
    /// Writes an integer of type CHAR, INT32 or INT64 (value read as signed) or
    /// BYTE, UINT32 or UINT64 (read as unsigned); another type gives
    /// STATUS_INVALID_ARGUMENT.
    virtual Status AddIntegral(const char* key, std::uint64_t keyLength, DataType type,
                               std::int64_t value) noexcept = 0;
    /// Appends an integer to the current array scope, as AddIntegral.
    virtual Status AppendIntegral(DataType type, std::int64_t value) noexcept = 0;
    /// Writes an address as an unsigned number.
    virtual Status AddPointer(const char* key, std::uint64_t keyLength,
                              const void* value) noexcept = 0;
    /// Appends an address to the current array scope.
    virtual Status AppendPointer(const void* value) noexcept = 0;
    /// Writes a number of type FLOAT or DOUBLE (another type gives
    /// STATUS_INVALID_ARGUMENT); NaN and infinities are written as null.
    virtual Status AddFloatingPointNumber(const char* key, std::uint64_t keyLength, DataType type,
                                          double value) noexcept = 0;
    /// Appends a number to the current array scope, as AddFloatingPointNumber.
    virtual Status AppendFloatingPointNumber(DataType type, double value) noexcept = 0;
    /// Writes a string of the given bytes; a null data pointer gives
    /// STATUS_INVALID_ARGUMENT. Saving fails unless the bytes are UTF-8.
    virtual Status AddString(const char* key, std::uint64_t keyLength, const char* data,
                             std::uint64_t length) noexcept = 0;
    /// Appends a string to the current array scope, as AddString.
    virtual Status AppendString(const char* data, std::uint64_t length) noexcept = 0;
    /// An aggregate, a string or a numeric array, as an array of its count
    /// elements (types 13 to 63, else STATUS_INVALID_ARGUMENT); unsigned 64-bit
    /// elements are written as the signed numbers of the same bits.
    virtual Status AddArray(const char* key, std::uint64_t keyLength, DataType type,
                            const void* elements, std::uint64_t count) noexcept = 0;
    /// Appends such an array to the current array scope, as AddArray.
    virtual Status AppendArray(DataType type, const void* elements,
                               std::uint64_t count) noexcept = 0;
    /// Lets the variant write itself into a new object scope under key and
    /// returns its status; the scope is attached also when that fails. A null
    /// variant gives STATUS_INVALID_ARGUMENT, one without ISerializable STATUS_ERROR.
    virtual Status AddVariant(const char* key, std::uint64_t keyLength,
                              IVariant* variant) noexcept = 0;
    /// Appends a variant's scope to the current array scope, as AddVariant.
    virtual Status AppendVariant(IVariant* variant) noexcept = 0;
    /// The whole document as text, into a file (UTF-8 path). An open archive
    /// gives STATUS_INVALID_OPERATION, a null or empty path STATUS_INVALID_ARGUMENT.
    /// STATUS_ERROR when the file cannot be written or its mode forbids it;
    /// a file replaced whole (not one written in place) keeps its old text.
    virtual Status SaveToFile(const char* path, std::uint64_t pathLength) noexcept = 0;
    /// The whole document as text, final line break included, into target
    /// through its SetString; the first two arguments are not read. An open
    /// archive gives STATUS_INVALID_OPERATION, a null target
    /// STATUS_INVALID_ARGUMENT, text that is not UTF-8 STATUS_ERROR.
    virtual Status SaveToVariant(std::uint64_t reserved1, std::uint64_t reserved2,
                                 IVariant* target) noexcept = 0;

protected:
    ~IOutputArchive() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi

// The client methods of InterfacePtr<IOutputArchive>, here so that every translation unit
// that knows the interface sees the same holder type.
#include "internal/zu/common/IOutputArchive.h"
