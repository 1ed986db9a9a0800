/*
 * Builds a JSON output archive from a version and two counted strings and hands it to the caller
 * as an interface pointer; all creation runs inside Guarded.
 */
#include "archive/OutputArchiveFactory.h"
#include "zu/common/api/AbiVersion.h"

#include <new>

#include "archive/JsonOutputArchive.h"
#include "zu/common/api/Guarded.h"
#include "zu/common/api/ObjectFactoryImpl.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

Status OutputArchiveFactory::CreateArchive(std::uint32_t version, const char* versionString,
                                           std::uint64_t versionStringLength,
                                           const char* formatName, std::uint64_t formatNameLength,
                                           IOutputArchive** result) noexcept {
    // Both strings must be non-empty. A refused call leaves *result unwritten, so the status must
    // be read first.
    if (versionString == nullptr || versionStringLength == 0 || formatName == nullptr ||
        formatNameLength == 0 || result == nullptr)
        return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        InterfacePtr<IOutputArchive> archive = NewObject<JsonOutputArchive>(
            version, std::string_view(versionString, static_cast<std::size_t>(versionStringLength)),
            std::string_view(formatName, static_cast<std::size_t>(formatNameLength)));
        // *result is written only once the archive exists, and Detach then passes its reference to
        // the caller.
        if (!archive) return STATUS_ERROR;
        *result = archive.Detach();
        return STATUS_OK;
    });
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
