#include "platform/Platform.h"
#include "platform/UuidGenerator.h"
#include "zu/common/api/AbiVersion.h"

#include <random>

namespace zu::common {
namespace {

using abi::ZU_IMPL_NAMESPACE::UuidGenerator;
using abi::ZU_IMPL_NAMESPACE::UuidLane;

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

// The lane of this thread, once it has one. Plain, so that reading it costs
// no check of construction or destruction.
thread_local UuidLane* t_lane = nullptr;
// Holds each thread's lane too, to give it back when the thread ends; made
// once, when the generator is built. Without it threads share the
// generator's own lane.
platform::ThreadSlot g_laneSlot;
bool g_laneSlotMade = false;

void ReturnLaneAtThreadEnd(void* lane) noexcept {
    t_lane = nullptr;
    g_forkedGenerator->ReturnLane(static_cast<UuidLane*>(lane));
}

// This thread's lane, taken on its first identifier; null when none can be
// had, and then the generator's own lane serves.
UuidLane* LaneOfThisThread(UuidGenerator& generator) noexcept {
    if (t_lane != nullptr || !g_laneSlotMade) return t_lane;
    UuidLane* lane = generator.TakeLane();
    if (lane == nullptr) return nullptr;
    if (!platform::SetThreadSlot(g_laneSlot, lane)) {
        generator.ReturnLane(lane);
        return nullptr;
    }
    t_lane = lane;
    return lane;
}

void LockBeforeFork() noexcept { g_forkedGenerator->LockForFork(); }
void UnlockInParent() noexcept { g_forkedGenerator->UnlockInParent(); }
void UnlockInChild() noexcept { g_forkedGenerator->UnlockInChild(t_lane); }

// Null when building it failed.
UuidGenerator* BuildSharedGenerator() noexcept {
    UuidGenerator* generator = UuidGenerator::CreateIn(
        g_generatorStorage, &abi::ZU_IMPL_NAMESPACE::GetUuidTimestamp, &ReadRandomDevice);
    if (generator == nullptr) return nullptr;
    g_forkedGenerator = generator;
    g_laneSlotMade = platform::MakeThreadSlot(&ReturnLaneAtThreadEnd, g_laneSlot);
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
    // Each thread makes its identifiers in a lane of its own, so threads do
    // not wait for each other.
    if (UuidLane* lane = LaneOfThisThread(*generator)) {
        generator->GenerateOn(*lane, out);
        return;
    }
    generator->Generate(out);
}

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace zu::common
