/*
 * Turns a path or a text into a loaded JSON input archive. Both creation methods check their
 * arguments, then construct an archive, load it and hand its primary interface to the caller. Once
 * loading returns, the status is STATUS_OK whatever was found in the document, so a caller must
 * not take that status as proof of a good document.
 */
#include "archive/InputArchiveFactory.h"
#include "zu/common/api/AbiVersion.h"

#include <new>

#include "archive/JsonInputArchive.h"
#include "platform/Platform.h"
#include "zu/common/api/Guarded.h"
#include "zu/common/api/ObjectFactoryImpl.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

namespace {

// The checks both creation forms share: the result is cleared first, then
// the source must be given.
Status CheckCreation(const char* source, std::uint64_t length, IInputArchive** result) noexcept {
    if (result == nullptr) return STATUS_INVALID_ARGUMENT;
    *result = nullptr;
    // A length of zero counts as no source even when the pointer is set, so an empty text ends
    // here and no archive is made for it.
    if (source == nullptr || length == 0) return STATUS_INVALID_ARGUMENT;
    return STATUS_OK;
}

template <class Load>
Status MakeArchive(std::int32_t creationValue, ObjectCreator createObject, IInputArchive** result,
                   Load&& load) {
    InterfacePtr<JsonInputArchive> archive =
        NewImplementation<JsonInputArchive>(creationValue, createObject);
    if (!archive) return STATUS_ERROR;
    // The result is written only after load returns, so an exception from load leaves the null
    // that CheckCreation stored there.
    load(*archive.Get());
    *result = archive.Detach()->GetPrimaryInterface();
    return STATUS_OK;
}

}  // namespace

Status InputArchiveFactory::CreateFromFile(const char* path, std::uint64_t pathLength,
                                           std::int32_t creationValue,
                                           IInputArchive** result) noexcept {
    const Status status = CheckCreation(path, pathLength, result);
    if (status != STATUS_OK) return status;
    // Building the path and the archive may throw, and an exception leaving this noexcept method
    // would end the process, so that work runs within Guarded.
    return Guarded([&] {
        std::filesystem::path nativePath;
        if (!platform::MakeNativePath(std::string_view(path, static_cast<std::size_t>(pathLength)),
                                      nativePath))
            return STATUS_ERROR;
        return MakeArchive(creationValue, m_createObject, result,
                           [&](JsonInputArchive& archive) { archive.LoadFile(nativePath); });
    });
}

Status InputArchiveFactory::CreateFromText(const char* text, std::uint64_t textLength,
                                           std::int32_t creationValue,
                                           IInputArchive** result) noexcept {
    const Status status = CheckCreation(text, textLength, result);
    if (status != STATUS_OK) return status;
    return Guarded([&] {
        return MakeArchive(creationValue, m_createObject, result, [&](JsonInputArchive& archive) {
            archive.LoadText(std::string_view(text, static_cast<std::size_t>(textLength)));
        });
    });
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
