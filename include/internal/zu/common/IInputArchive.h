#pragma once

/// \file
/// Client methods of InterfacePtr<IInputArchive>. Each calls the archive and
/// raises an ArchiveException carrying the archive's status, the member's key,
/// the text of the call and this header when the status is not STATUS_OK.
///
/// The text of each call is the check text its failure carries, byte for
/// byte, spaces and all, so each call stays on one line as written, whatever its
/// length: a formatter must leave this file alone.

// clang-format off

#include <cstdint>
#include <string_view>

#include "internal/zu/common/ArchiveClient.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/Exception.h"
#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IInterface.h"
#include "zu/common/api/IVariant.h"

namespace zu::common {

/// The methods of InterfacePtr<IInputArchive>. Each calls the archive and,
/// when the status is not STATUS_OK, raises ArchiveException with that
/// status, the member's key (the class name for CreateObject), the call's text
/// and this header as file; what() is the call's text, GetDescription()
/// names the key and the status with it. An empty holder raises
/// STATUS_INVALID_ARGUMENT without a call.
/// Threads: as InterfacePtr and the archive it holds, one thread at a time.
template <class Holder>
class InterfacePtrMethods<Holder, abi::IInputArchive> {
public:
    /// Whether the current scope is an object.
    bool IsCurrentObject() const {
        bool isObject = false;
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_SCOPE, std::string_view(), Interface<Self>()->IsCurrentObject(&isObject));
        return isObject;
    }

    /// Leaves the current scope.
    void LeaveScope() const {
        bool isRoot = false;
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_SCOPE, std::string_view(), Interface<Self>()->End(&isRoot));
    }

    /// Leaves the entered member when it goes out of scope.
    using Scope = detail::ArchiveScope<Holder, &InterfacePtrMethods::LeaveScope>;

    /// Enters the member named key of the current object.
    Scope Begin(std::string_view key) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->Begin(key.data(), key.length()));
        return Scope(static_cast<const Self&>(*this));
    }

    /// The new object, with the reference the archive handed out.
    InterfacePtr<abi::IInterface> CreateObject(std::string_view name, const UUID* uuid) const {
        InterfacePtr<abi::IInterface> ptr;
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_CLASS, name, Interface<Self>()->CreateObject(name.data(), name.length(), uuid, ptr.Put()));
        return ptr;
    }

    /// Whether the member exists and is not null.
    bool HasValue(std::string_view key) const {
        bool result = false;
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->HasValue(key.data(), key.length(), &result));
        return result;
    }

    /// The scalar member of the value type Type (bool, char, the integers,
    /// float, double, unsigned char), converted as the archive reads numbers.
    template <class Type>
    Type GetScalar(std::string_view key) const {
        Type value{};
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->GetScalar(key.data(), key.length(), DataTypeFromTypeV<Type>, &value));
        return value;
    }

    /// The bytes of a string member, valid while the archive lives.
    std::string_view GetStringView(std::string_view key) const {
        const char* ptr = nullptr;
        std::uint64_t length = 0;
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->GetStringView(key.data(), key.length(), &ptr, &length));
        return std::string_view(ptr, length);
    }

    /// A value record; elements the archive does not write keep the record's
    /// default (zeros, or the identity for a matrix).
    template <class Type>
    Type GetAggregate(std::string_view key) const {
        Type value{};
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->GetAggregate(key.data(), key.length(), DataTypeFromTypeV<Type>, value.data()));
        return value;
    }

    /// A string or numeric array: its size first, then its elements.
    template <class Type>
    Type GetArray(std::string_view key) const {
        std::uint64_t size = 0;
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->GetArray(key.data(), key.length(), DataTypeFromTypeV<Type>, nullptr, &size));
        Type container(size, typename Type::value_type{});
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->GetArray( key.data(), key.length(), DataTypeFromTypeV<Type>, container.data(), &size));
        if (size < container.size()) container.resize(size);
        return container;
    }

    /// Lets the variant read itself from the member.
    void GetVariant(std::string_view key, abi::IVariant* variant) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->GetVariant(key.data(), key.length(), variant));
    }

private:
    using Self = Holder;
    static constexpr const char* kFile = "internal/zu/common/IInputArchive.h";

    template <class H>
    abi::IInputArchive* Interface() const {
        return detail::HeldArchive(static_cast<const H&>(*this), kFile, __LINE__);
    }
};

}  // namespace zu::common
// clang-format on
