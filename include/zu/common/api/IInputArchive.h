#pragma once

#include "zu/common/api/DataType.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/IObjectFactory.h"

namespace zu::common::abi {
inline namespace v1_5d {

class IInputArchive : public DeclareInterface<0x00d3295b, 0xf54b, 0x51e4, 0xbe, 0x96, 0x377a, 0x70591fd9, IObjectFactory> {
public:
    // Whether the document was loaded and its header accepted.
    virtual Status IsValid(bool* out) noexcept = 0;
    // Members or elements of the current scope.
    virtual Status GetSize(std::uint64_t* out) noexcept = 0;
    virtual Status IsCurrentObject(bool* out) noexcept = 0;
    virtual Status IsCurrentArray(bool* out) noexcept = 0;
    virtual Status Begin(const char* key, std::uint64_t keyLength) noexcept = 0;
    virtual Status BeginAt(std::uint64_t index) noexcept = 0;
    virtual Status End(bool* isRoot) noexcept = 0;
    virtual Status GetVersion(std::int32_t* out) noexcept = 0;
    virtual Status GetCreationValue(std::int32_t* out) noexcept = 0;
    // Registers a further factory for CreateObject; the archive keeps a reference.
    // A factory may call CreateObject of an archive again; a call made while
    // 256 are already in progress on the thread gives STATUS_ERROR.
    virtual Status AddObjectFactory(IObjectFactory* factory) noexcept = 0;
    virtual Status HasKey(const char* key, std::uint64_t keyLength, bool* out) noexcept = 0;
    virtual Status HasValue(const char* key, std::uint64_t keyLength, bool* out) noexcept = 0;
    virtual Status HasValueAt(std::uint64_t index, bool* out) noexcept = 0;
    virtual Status GetNull(const char* key, std::uint64_t keyLength) noexcept = 0;
    virtual Status GetNullAt(std::uint64_t index) noexcept = 0;
    virtual Status GetScalar(const char* key, std::uint64_t keyLength, DataType type,
                             void* value) noexcept = 0;
    virtual Status GetScalarAt(std::uint64_t index, DataType type, void* value) noexcept = 0;
    virtual Status GetPointerValue(const char* key, std::uint64_t keyLength,
                                   std::uint64_t* value) noexcept = 0;
    virtual Status GetPointerValueAt(std::uint64_t index, std::uint64_t* value) noexcept = 0;
    // The bytes of a string member, without copying; valid while the archive lives.
    virtual Status GetStringView(const char* key, std::uint64_t keyLength, const char** data,
                                 std::uint64_t* length) noexcept = 0;
    virtual Status GetStringViewAt(std::uint64_t index, const char** data,
                                   std::uint64_t* length) noexcept = 0;
    virtual Status GetAggregate(const char* key, std::uint64_t keyLength, DataType type,
                                void* buffer) noexcept = 0;
    virtual Status GetAggregateAt(std::uint64_t index, DataType type, void* buffer) noexcept = 0;
    // A null buffer stores the available count in size; otherwise size is the
    // capacity on entry and the number copied on return.
    virtual Status GetArray(const char* key, std::uint64_t keyLength, DataType type, void* buffer,
                            std::uint64_t* size) noexcept = 0;
    virtual Status GetArrayAt(std::uint64_t index, DataType type, void* buffer,
                              std::uint64_t* size) noexcept = 0;
    virtual Status GetVariant(const char* key, std::uint64_t keyLength,
                              IVariant* variant) noexcept = 0;
    virtual Status GetVariantAt(std::uint64_t index, IVariant* variant) noexcept = 0;

protected:
    ~IInputArchive() = default;
};

}  // namespace v1_5d
}  // namespace zu::common::abi

// The client methods of InterfacePtr<IInputArchive>, here so that every translation unit
// that knows the interface sees the same holder type.
#include "internal/zu/common/IInputArchive.h"
