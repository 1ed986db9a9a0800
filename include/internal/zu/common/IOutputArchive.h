#pragma once

/// \file
/// Client methods of InterfacePtr<IOutputArchive>. Each calls the archive and
/// raises an ArchiveException carrying the archive's status, the member's key,
/// the text of the call and this header when the status is not STATUS_OK.
///
/// The text of each call is the check text its failure carries, byte for
/// byte, spaces and all, so each call stays on one line as written, whatever its
/// length: a formatter must leave this file alone.

// clang-format off

#include <string_view>

#include "internal/zu/common/ArchiveClient.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/Exception.h"
#include "zu/common/api/IInterface.h"
#include "zu/common/api/IOutputArchive.h"
#include "zu/common/api/IVariant.h"

namespace zu::common {

/// The methods of InterfacePtr<IOutputArchive>. Each calls the archive and,
/// when the status is not STATUS_OK, raises ArchiveException with that
/// status, the member's key (the class name for CreateObject), the call's text
/// and this header as file; what() is the call's text, GetDescription()
/// names the key and the status with it. An empty holder raises
/// STATUS_INVALID_ARGUMENT without a call.
/// Threads: as InterfacePtr and the archive it holds, one thread at a time.
template <class Holder>
class InterfacePtrMethods<Holder, abi::IOutputArchive> {
public:
    /// Whether the current scope is the root or an object scope.
    bool IsCurrentObject() const {
        bool isObject = false;
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_SCOPE, std::string_view(), Interface<Self>()->IsCurrentObject(&isObject));
        return isObject;
    }

    /// Ends the current scope and attaches it to its parent.
    void LeaveScope() const { ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_SCOPE, std::string_view(), Interface<Self>()->EndScope()); }

    /// Ends the opened scope when it goes out of scope.
    using Scope = detail::ArchiveScope<Holder, &InterfacePtrMethods::LeaveScope>;

    /// Opens an object scope as member key.
    Scope BeginObjectScope(std::string_view key) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->BeginObjectScope(key.data(), key.length()));
        return Scope(static_cast<const Self&>(*this));
    }

    /// Writes null under key.
    void AddNull(std::string_view key) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->AddNull(key.data(), key.length()));
    }

    /// Writes an address under key.
    void AddPointer(std::string_view key, const void* ptr) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->AddPointer(key.data(), key.length(), ptr));
    }

    /// Writes a boolean under key.
    void AddBool(std::string_view key, bool value) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->AddBool(key.data(), key.length(), value));
    }

    /// The value goes out widened to 64 bits by the signedness of T.
    template <class T>
    void AddIntegral(std::string_view key, T value) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->AddIntegral(key.data(), key.length(), DataTypeFromTypeV<T>, value));
    }

    /// The value goes out widened to double.
    template <class T>
    void AddFloatingPointNumber(std::string_view key, T value) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->AddFloatingPointNumber(key.data(), key.length(), DataTypeFromTypeV<T>, value));
    }

    /// Writes the bytes of s as a string under key.
    void AddString(std::string_view key, std::string_view s) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->AddString(key.data(), key.length(), s.data(), s.length()));
    }

    /// A value record, a string or a numeric array, as an array of its elements.
    template <class T>
    void AddArray(std::string_view key, const T& value) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->AddArray( key.data(), key.length(), DataTypeFromTypeV<T>, value.data(), value.size()));
    }

    /// Lets the variant write itself into a new object scope named key.
    void AddVariant(std::string_view key, abi::IVariant* variant) const {
        ZU_CHECK_ARCHIVE_CALL(kFile, SUBJECT_MEMBER, key, Interface<Self>()->AddVariant(key.data(), key.length(), variant));
    }

private:
    using Self = Holder;
    static constexpr const char* kFile = "internal/zu/common/IOutputArchive.h";

    template <class H>
    abi::IOutputArchive* Interface() const {
        return detail::HeldArchive(static_cast<const H&>(*this), kFile, __LINE__);
    }
};

}  // namespace zu::common
// clang-format on
