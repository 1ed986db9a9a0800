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
// Set once this thread's lane has gone back at the thread's end; identifiers
// made later on the thread (by destructors and exit handlers that run after
// it) come from the generator's own lane.
thread_local bool t_laneReturned = false;

// Gives the thread's lane back to the generator when the thread ends.
struct LaneReturn {
    UuidGenerator* generator = nullptr;
    ~LaneReturn() {
        if (generator != nullptr && t_lane != nullptr) generator->ReturnLane(t_lane);
        t_lane = nullptr;
        t_laneReturned = true;
    }
};

// This thread's lane, taken on its first identifier; null when none can be
// had, and then the generator's own lane serves.
UuidLane* LaneOfThisThread(UuidGenerator& generator) noexcept {
    if (t_lane != nullptr || t_laneReturned) return t_lane;
    thread_local LaneReturn laneReturn;
    UuidLane* lane = generator.TakeLane();
    if (lane == nullptr) return nullptr;
    laneReturn.generator = &generator;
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
    // Without the fork steps a child would repeat its parent's identifiers.
    if (!platform::WatchForks(&LockBeforeFork, &UnlockInParent, &UnlockInChild)) return nullptr;
    return generator;
}

}  // namespace

inline namespace v1_5d {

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

}  // namespace v1_5d
}  // namespace zu::common
