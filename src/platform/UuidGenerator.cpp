#include "platform/UuidGenerator.h"
#include "zu/common/api/AbiVersion.h"

#include "platform/Platform.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <random>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
namespace {

constexpr std::uint64_t kNodeRange = 1ULL << 48;
constexpr std::uint64_t kClockSequenceRange = 1U << 14;
// The least significant bit of the node's first byte: marks a random node as
// not being a hardware address.
constexpr std::uint64_t kMulticastBit = 0x010000000000ULL;
constexpr int kNodeRenewalAttempts = 128;
constexpr std::uint16_t kBlockSize = kUuidLaneBlockSize;
constexpr std::uint32_t kBlocksPerCycle = kClockSequenceRange / kBlockSize;
static_assert(kClockSequenceRange % kBlockSize == 0);

// Set on first use; threads racing on it store the same routine.
std::atomic<platform::SystemClockRoutine> g_systemClock{nullptr};

std::uint64_t DrawFromEngine(std::mt19937& engine) {
    const std::uint64_t high = engine();
    return (high << 32) | engine();
}

}  // namespace

std::uint64_t GetUuidTimestamp() noexcept {
    platform::SystemClockRoutine clock = g_systemClock.load(std::memory_order_relaxed);
    if (clock == nullptr) {
        clock = platform::FindSystemClock();
        if (clock == nullptr) {
            return 0;
        }
        g_systemClock.store(clock, std::memory_order_relaxed);
    }
    return clock() + kGregorianToFileTime;
}

namespace {
// Stores value most significant byte first.
void StoreBigEndian(std::uint8_t* bytes, std::uint64_t value) noexcept {
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    std::memcpy(bytes, &value, sizeof value);
}
}  // namespace

Uuid ComposeUuidV6(std::uint64_t timestamp, std::uint16_t clockSequence,
                   std::uint64_t node) noexcept {
    const std::uint64_t timeFields = ((timestamp >> 12) << 16) | 0x6000U | (timestamp & 0xFFFU);
    // Bytes 8 and 9: the variant and the clock sequence; bytes 10 to 15: the node.
    const std::uint64_t sequenceAndNode =
        (static_cast<std::uint64_t>(0x8000U | (clockSequence & 0x3FFFU)) << 48) |
        (node & 0xFFFFFFFFFFFFULL);
    Uuid uuid;
    StoreBigEndian(uuid.data(), timeFields);
    StoreBigEndian(uuid.data() + 8, sequenceAndNode);
    return uuid;
}

std::string FormatUuid(const Uuid& uuid) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < Uuid::size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kDigits[uuid.data()[i] >> 4];
        text += kDigits[uuid.data()[i] & 0xF];
    }
    return text;
}

UuidGenerator::UuidGenerator(Clock clock, EntropySource entropy)
    : m_clock(clock), m_entropy(entropy) {
    const std::uint64_t t = m_clock();
    std::mt19937 engine(m_entropy());
    const std::uint64_t r1 = DrawFromEngine(engine);
    const std::uint64_t r2 = DrawFromEngine(engine);
    SeedStreams(t, r1, r2);
    m_ownLane.lastTimestamp = m_clock();
    m_node = DrawNode();
    m_initialClockSequence = static_cast<std::uint16_t>(DrawBelow(kClockSequenceRange));
    GiveBlock(m_ownLane);
}

UuidGenerator::~UuidGenerator() {
    while (UuidLane* lane = m_threadLanes) {
        m_threadLanes = lane->nextLane;
        delete lane;
    }
}

void UuidGenerator::SeedStreams(std::uint64_t t, std::uint64_t r1, std::uint64_t r2) noexcept {
    m_streamA.Seed(r1 ^ t, ~t ^ reinterpret_cast<std::uintptr_t>(this));
    m_streamB.Seed(~t ^ r2, t ^ reinterpret_cast<std::uintptr_t>(m_clock));
}

void UuidGenerator::Renew() noexcept {
    const std::uint64_t t = m_clock();
    // Without entropy the streams still leave the parent's: they continue
    // from where the parent's were, reseeded with the child's clock.
    std::uint64_t r1 = NextRandom();
    std::uint64_t r2 = NextRandom();
    try {
        std::mt19937 engine(m_entropy());
        r1 ^= DrawFromEngine(engine);
        r2 ^= DrawFromEngine(engine);
    } catch (...) {
    }
    SeedStreams(t, r1, r2);
    // Not the node of any lane, whose nodes are the parent's.
    m_node = DrawDistinctNode(m_node);
    m_initialClockSequence = static_cast<std::uint16_t>(DrawBelow(kClockSequenceRange));
    m_blocksGiven = 0;
    m_renewPending = false;
}

UuidGenerator* UuidGenerator::CreateIn(void* storage, Clock clock, EntropySource entropy) noexcept {
    try {
        return new (storage) UuidGenerator(clock, entropy);
    } catch (...) {
        return nullptr;
    }
}

void UuidGenerator::LockForFork() noexcept { m_mutex.lock(); }

void UuidGenerator::UnlockInParent() noexcept { m_mutex.unlock(); }

void UuidGenerator::UnlockInChild(UuidLane* kept) noexcept {
    m_renewPending = true;
    m_ownLane.holdsBlock = false;
    m_freeLanes = nullptr;
    for (UuidLane* lane = m_threadLanes; lane != nullptr; lane = lane->nextLane) {
        lane->holdsBlock = false;
        if (lane == kept) continue;
        lane->nextFree = m_freeLanes;
        m_freeLanes = lane;
    }
    m_mutex.unlock();
}

UuidLane* UuidGenerator::TakeLane() noexcept {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (UuidLane* lane = m_freeLanes) {
        m_freeLanes = lane->nextFree;
        return lane;
    }
    auto* lane = new (std::nothrow) UuidLane;
    if (lane == nullptr) return nullptr;
    lane->nextLane = m_threadLanes;
    m_threadLanes = lane;
    return lane;
}

void UuidGenerator::ReturnLane(UuidLane* lane) noexcept {
    const std::lock_guard<std::mutex> lock(m_mutex);
    lane->nextFree = m_freeLanes;
    m_freeLanes = lane;
}

std::unique_ptr<UuidGenerator> UuidGenerator::Create(Clock clock, EntropySource entropy) noexcept {
    try {
        return std::make_unique<UuidGenerator>(clock, entropy);
    } catch (...) {
        return nullptr;
    }
}

void UuidGenerator::Generate(Uuid& out) noexcept { GenerateAt(m_clock(), out); }

void UuidGenerator::GenerateAt(std::uint64_t now, Uuid& out) noexcept {
    const std::lock_guard<std::mutex> lock(m_mutex);
    GenerateLocked(m_ownLane, now, out);
}

void UuidGenerator::GenerateOn(UuidLane& lane, Uuid& out) noexcept {
    GenerateOnAt(lane, m_clock(), out);
}

namespace {
// Whether lane can make the identifier at now from the block it holds.
bool BlockServes(const UuidLane& lane, std::uint64_t now) noexcept {
    return lane.holdsBlock && (now > lane.lastTimestamp || lane.blockLeft != 0);
}

// The identifier at now from the lane's block: a timestamp that does not
// advance takes the next clock sequence of the block.
void GenerateInBlock(UuidLane& lane, std::uint64_t now, Uuid& out) noexcept {
    if (now <= lane.lastTimestamp) {
        --lane.blockLeft;
        lane.clockSequence =
            static_cast<std::uint16_t>((lane.clockSequence + 1U) % kClockSequenceRange);
    }
    lane.lastTimestamp = now;
    out = ComposeUuidV6(now, lane.clockSequence, lane.node);
}
}  // namespace

void UuidGenerator::GenerateOnAt(UuidLane& lane, std::uint64_t now, Uuid& out) noexcept {
    // The lane's own thread alone reads and writes it here; only the child
    // of a fork, before any other thread runs there, takes its block away.
    if (BlockServes(lane, now)) {
        GenerateInBlock(lane, now, out);
        return;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    GenerateLocked(lane, now, out);
}

void UuidGenerator::GenerateLocked(UuidLane& lane, std::uint64_t now, Uuid& out) noexcept {
    if (m_renewPending) Renew();
    if (BlockServes(lane, now)) {
        GenerateInBlock(lane, now, out);
        return;
    }
    // A new block: its first clock sequence serves a tie as well.
    GiveBlock(lane);
    lane.lastTimestamp = now;
    out = ComposeUuidV6(now, lane.clockSequence, lane.node);
}

void UuidGenerator::GiveBlock(UuidLane& lane) noexcept {
    if (m_blocksGiven != 0 && m_blocksGiven % kBlocksPerCycle == 0) {
        // The clock sequence is back at its initial value.
        RenewNode();
    }
    lane.clockSequence = static_cast<std::uint16_t>(
        (m_initialClockSequence + (m_blocksGiven % kBlocksPerCycle) * kBlockSize) %
        kClockSequenceRange);
    lane.blockLeft = kBlockSize - 1;
    lane.node = m_node;
    lane.holdsBlock = true;
    ++m_blocksGiven;
}

std::uint64_t UuidGenerator::NextRandom() noexcept {
    const std::uint64_t high = m_streamA.Next();
    return (high << 32) | m_streamB.Next();
}

std::uint64_t UuidGenerator::DrawBelow(std::uint64_t bound) noexcept {
    const std::uint64_t threshold = (0 - bound) % bound;
    for (;;) {
        const std::uint64_t value = NextRandom();
        if (value >= threshold) {
            return value % bound;
        }
    }
}

std::uint64_t UuidGenerator::DrawNode() noexcept { return DrawBelow(kNodeRange) | kMulticastBit; }

bool UuidGenerator::CarriedByALane(std::uint64_t node) const noexcept {
    if (m_ownLane.node == node) return true;
    for (const UuidLane* lane = m_threadLanes; lane != nullptr; lane = lane->nextLane)
        if (lane->node == node) return true;
    return false;
}

std::uint64_t UuidGenerator::DrawDistinctNode(std::uint64_t oldNode) noexcept {
    // Lanes keep the node of their block beyond a renewal, so a new node
    // differs from theirs as well as from the one before.
    for (int attempt = 0; attempt < kNodeRenewalAttempts; ++attempt) {
        const std::uint64_t node = DrawNode();
        if (node != oldNode && !CarriedByALane(node)) return node;
    }
    return (oldNode + 1) % kNodeRange;
}

void UuidGenerator::RenewNode() noexcept { m_node = DrawDistinctNode(m_node); }

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
