#pragma once

/// \file
/// IInputArchive: reading values, scopes and objects from a document.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/IObjectFactory.h"
#include "zu/common/api/IVariant.h"

namespace zu::common::abi {
inline namespace ZU_INLINE_NAMESPACE {

/// Reads a document that was loaded whole when the archive was made, scope
/// by scope. Keys are a pointer and a byte length; a null pointer or a zero
/// length is a missing key. A missing key or a null required pointer gives
/// STATUS_INVALID_ARGUMENT. A keyed read
/// needs the current scope to be an object holding the member, an indexed
/// read an array with the element; otherwise, and for a member of the wrong
/// kind, STATUS_ERROR. Failed reads leave the buffers and the scope as they were.
/// Made by IInputArchiveFactory::CreateFromFile and IInputArchiveFactory::CreateFromText; the
/// client methods of the holder (internal/zu/common/IInputArchive.h) raise Exception instead of
/// returning a status. Threads: an object is used by one thread at a time; references to it may be
/// added and released from any thread.
class IInputArchive : public DeclareInterface<0x00d3295b, 0xf54b, 0x51e4, 0xbe, 0x96, 0x377a,
                                              0x70591fd9, IObjectFactory> {
public:
    /// Whether the document was loaded and its header accepted (a JSON object
    /// with an unsigned integer "Version"). A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status IsValid(bool* out) noexcept = 0;
    /// Members or elements of the current scope (0 for an invalid document).
    /// A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status GetSize(std::uint64_t* out) noexcept = 0;
    /// Whether the current scope is an object. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status IsCurrentObject(bool* out) noexcept = 0;
    /// Whether the current scope is an array. A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status IsCurrentArray(bool* out) noexcept = 0;
    /// Enters the member named key of the current object, which must be an
    /// object or an array (else STATUS_ERROR).
    virtual Status Begin(const char* key, std::uint64_t keyLength) noexcept = 0;
    /// Enters the element at index of the current array, which must be an
    /// object or an array (else STATUS_ERROR).
    virtual Status BeginAt(std::uint64_t index) noexcept = 0;
    /// Leaves the current scope (nothing at the root) and stores whether the
    /// root is current now. A null out gives STATUS_INVALID_ARGUMENT and stays
    /// in the scope.
    virtual Status End(bool* isRoot) noexcept = 0;
    /// The low 32 bits of the header's "Version"; 0 for an invalid document.
    /// A null out gives STATUS_INVALID_ARGUMENT.
    virtual Status GetVersion(std::int32_t* out) noexcept = 0;
    /// The value given to the factory, unchanged. A null out gives
    /// STATUS_INVALID_ARGUMENT.
    virtual Status GetCreationValue(std::int32_t* out) noexcept = 0;
    /// Registers a further factory for CreateObject; the archive keeps a reference.
    /// A factory may call CreateObject of an archive again; a call made while
    /// 256 are already in progress on the thread gives STATUS_ERROR. A null
    /// factory gives STATUS_INVALID_ARGUMENT.
    virtual Status AddObjectFactory(IObjectFactory* factory) noexcept = 0;
    /// Whether the current object has the member; out may be null. A current
    /// scope that is not an object gives STATUS_ERROR, out false.
    virtual Status HasKey(const char* key, std::uint64_t keyLength, bool* out) noexcept = 0;
    /// As HasKey, true only when the member is also not null.
    virtual Status HasValue(const char* key, std::uint64_t keyLength, bool* out) noexcept = 0;
    /// Whether the element exists and is not null: an index past the end gives
    /// STATUS_OK and false, a current scope that is not an array STATUS_ERROR.
    virtual Status HasValueAt(std::uint64_t index, bool* out) noexcept = 0;
    /// STATUS_OK when the member exists and is null, else STATUS_ERROR.
    virtual Status GetNull(const char* key, std::uint64_t keyLength) noexcept = 0;
    /// STATUS_OK when the element exists and is null, else STATUS_ERROR.
    virtual Status GetNullAt(std::uint64_t index) noexcept = 0;
    /// Reads a scalar of type (TYPE_BOOL to TYPE_BYTE, else
    /// STATUS_INVALID_ARGUMENT) into value: a boolean for TYPE_BOOL, a number
    /// otherwise, converted. An integer type takes an integer's 64 bits, or a
    /// floating-point number truncated toward zero, and keeps the low 8, 32 or
    /// 64 bits; a truncated number outside [-2^63, 2^64) is refused with
    /// STATUS_ERROR (1e300 or -1e19 as INT64; 1e19 as INT64 gives the bits of
    /// the unsigned 10000000000000000000). FLOAT and DOUBLE take the nearest
    /// double, FLOAT then the nearest float (infinity beyond its range).
    virtual Status GetScalar(const char* key, std::uint64_t keyLength, DataType type,
                             void* value) noexcept = 0;
    /// As GetScalar, for an element of the current array.
    virtual Status GetScalarAt(std::uint64_t index, DataType type, void* value) noexcept = 0;
    /// The 64 bits of an integer member (not a floating-point number); a null
    /// value gives STATUS_INVALID_ARGUMENT.
    virtual Status GetPointerValue(const char* key, std::uint64_t keyLength,
                                   std::uint64_t* value) noexcept = 0;
    /// As GetPointerValue, for an element of the current array.
    virtual Status GetPointerValueAt(std::uint64_t index, std::uint64_t* value) noexcept = 0;
    /// The bytes of a string member, without copying; valid while the archive lives.
    /// Either out null gives STATUS_INVALID_ARGUMENT; the outs are cleared first.
    virtual Status GetStringView(const char* key, std::uint64_t keyLength, const char** data,
                                 std::uint64_t* length) noexcept = 0;
    /// As GetStringView, for an element of the current array.
    virtual Status GetStringViewAt(std::uint64_t index, const char** data,
                                   std::uint64_t* length) noexcept = 0;
    /// Reads the first N elements of an array member into the record buffer,
    /// N the element count of type (codes 13 to 56, else
    /// STATUS_INVALID_ARGUMENT); fewer elements give STATUS_ERROR.
    virtual Status GetAggregate(const char* key, std::uint64_t keyLength, DataType type,
                                void* buffer) noexcept = 0;
    /// As GetAggregate, for an element of the current array.
    virtual Status GetAggregateAt(std::uint64_t index, DataType type, void* buffer) noexcept = 0;
    /// A string (TYPE_STRING) or numeric array (codes 58 to 63; other codes
    /// give STATUS_INVALID_ARGUMENT). A null buffer stores the available count
    /// in size; otherwise size is the capacity on entry and the number copied
    /// on return. A null size gives STATUS_INVALID_ARGUMENT.
    virtual Status GetArray(const char* key, std::uint64_t keyLength, DataType type, void* buffer,
                            std::uint64_t* size) noexcept = 0;
    /// As GetArray, for an element of the current array.
    virtual Status GetArrayAt(std::uint64_t index, DataType type, void* buffer,
                              std::uint64_t* size) noexcept = 0;
    /// Lets the variant read itself from the member, an object, and returns
    /// the variant's status (STATUS_ERROR when it cannot read the member; the
    /// variant keeps its value). A null variant gives STATUS_INVALID_ARGUMENT.
    virtual Status GetVariant(const char* key, std::uint64_t keyLength,
                              IVariant* variant) noexcept = 0;
    /// As GetVariant, for an element of the current array.
    virtual Status GetVariantAt(std::uint64_t index, IVariant* variant) noexcept = 0;

protected:
    ~IInputArchive() = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common::abi

// The client methods of InterfacePtr<IInputArchive>, here so that every translation unit
// that knows the interface sees the same holder type.
#include "internal/zu/common/IInputArchive.h"
