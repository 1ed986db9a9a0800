#include "platform/Platform.h"
#include "platform/UuidGenerator.h"
#include "zu/common/api/AbiVersion.h"

#include <random>

namespace zu::common {
namespace {

using abi::ZU_IMPL_NAMESPACE::UuidGenerator;

std::uint32_t ReadRandomDevice() {
    std::random_device device;
    return device();
}

// The process's generator lives in storage of its own and is never
// destroyed, so that static destructors and exit handlers that run after the
// library's own teardown still get identifiers.
alignas(UuidGenerator) unsigned char g_generatorStorage[sizeof(UuidGenerator)];
// Set once, before the fork steps that use it are registered.
UuidGenerator* g_forkedGenerator = nullptr;

void LockBeforeFork() noexcept { g_forkedGenerator->LockForFork(); }
void UnlockInParent() noexcept { g_forkedGenerator->UnlockInParent(); }
void UnlockInChild() noexcept { g_forkedGenerator->UnlockInChild(); }

// Null when building it failed.
UuidGenerator* BuildSharedGenerator() noexcept {
    UuidGenerator* generator = UuidGenerator::CreateIn(
        g_generatorStorage, &abi::ZU_IMPL_NAMESPACE::GetUuidTimestamp, &ReadRandomDevice);
    if (generator == nullptr) return nullptr;
    g_forkedGenerator = generator;
    // Without the fork steps a child would repeat its parent's identifiers.
    if (!platform::WatchForks(&LockBeforeFork, &UnlockInParent, &UnlockInChild)) return nullptr;
    return generator;
}

}  // namespace

inline namespace ZU_INLINE_NAMESPACE {

ZU_COMMON_EXPORT void GenerateUuidV6(Uuid& out) noexcept {
    // Null for the rest of the process when creation failed.
    static UuidGenerator* const generator = BuildSharedGenerator();
    if (generator == nullptr) {
        out = Uuid{};
        return;
    }
    generator->Generate(out);
}

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common
