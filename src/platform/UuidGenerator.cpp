#include "platform/UuidGenerator.h"
#include "zu/common/api/AbiVersion.h"

#include "platform/Platform.h"

#include <atomic>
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

Uuid ComposeUuidV6(std::uint64_t timestamp, std::uint16_t clockSequence,
                   std::uint64_t node) noexcept {
    const std::uint64_t timeFields = ((timestamp >> 12) << 16) | 0x6000U | (timestamp & 0xFFFU);
    Uuid uuid;
    std::uint8_t* bytes = uuid.data();
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(timeFields >> (56 - 8 * i));
    }
    bytes[8] = static_cast<std::uint8_t>(0x80U | ((clockSequence >> 8) & 0x3FU));
    bytes[9] = static_cast<std::uint8_t>(clockSequence);
    for (int i = 0; i < 6; ++i) {
        bytes[10 + i] = static_cast<std::uint8_t>(node >> (40 - 8 * i));
    }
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
    m_lastTimestamp = m_clock();
    m_node = DrawNode();
    m_clockSequence = static_cast<std::uint16_t>(DrawBelow(kClockSequenceRange));
    m_initialClockSequence = m_clockSequence;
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
    m_node = DrawNode();
    m_clockSequence = static_cast<std::uint16_t>(DrawBelow(kClockSequenceRange));
    m_initialClockSequence = m_clockSequence;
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

void UuidGenerator::UnlockInChild() noexcept {
    m_renewPending = true;
    m_mutex.unlock();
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
    if (m_renewPending) Renew();
    if (now <= m_lastTimestamp) {
        m_clockSequence = static_cast<std::uint16_t>((m_clockSequence + 1U) % kClockSequenceRange);
        if (m_clockSequence == m_initialClockSequence) {
            RenewNode();
        }
    }
    m_lastTimestamp = now;
    out = ComposeUuidV6(now, m_clockSequence, m_node);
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

void UuidGenerator::RenewNode() noexcept {
    const std::uint64_t oldNode = m_node;
    for (int attempt = 0; attempt < kNodeRenewalAttempts; ++attempt) {
        m_node = DrawNode();
        if (m_node != oldNode) {
            return;
        }
    }
    m_node = (oldNode + 1) % kNodeRange;
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
