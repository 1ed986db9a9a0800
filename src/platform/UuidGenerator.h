#pragma once

#include "platform/Pcg32.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/Uuid.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// 100-nanosecond intervals from 1582-10-15 to 1601-01-01.
inline constexpr std::uint64_t kGregorianToFileTime = 5748192000000000ULL;

// The current time in 100-nanosecond intervals since 1582-10-15 00:00 UTC, or
// 0 when the platform has no clock. The clock routine is looked up once it
// exists and cached for the life of the process.
std::uint64_t GetUuidTimestamp() noexcept;

// The version 6 layout: timestamp bits 59..0 with the version nibble in byte
// 6, the variant and the 14-bit clock sequence in bytes 8 and 9, the 48-bit
// node in bytes 10 to 15.
Uuid ComposeUuidV6(std::uint64_t timestamp, std::uint16_t clockSequence,
                   std::uint64_t node) noexcept;

// The 8-4-4-4-12 text form in upper-case hexadecimal.
std::string FormatUuid(const Uuid& uuid);

// The state that keeps identifiers of one process distinct: the last
// timestamp, the clock sequence, a random node and two PCG streams, all
// guarded by one mutex.
class UuidGenerator {
public:
    using Clock = std::uint64_t (*)() noexcept;
    // A 32-bit value of true randomness; may raise.
    using EntropySource = std::uint32_t (*)();

    // Seeds the streams from the clock, the entropy source and the addresses
    // of this object and of the clock routine, then draws the node and the
    // clock sequence. Raises what the entropy source raises.
    UuidGenerator(Clock clock, EntropySource entropy);

    // A new generator, or null when creating it raised.
    static std::unique_ptr<UuidGenerator> Create(Clock clock, EntropySource entropy) noexcept;
    // A new generator built in storage (suitably sized and aligned), or null
    // when building it raised; the caller decides whether it is ever destroyed.
    static UuidGenerator* CreateIn(void* storage, Clock clock, EntropySource entropy) noexcept;

    // A new identifier at the clock's current reading, which is taken before
    // the lock, so a thread may enter with an older reading than the last.
    void Generate(Uuid& out) noexcept;

    // A new identifier at timestamp now. A timestamp that does not advance
    // past the last one advances the clock sequence instead; when that comes
    // back to its first value the node is renewed.
    void GenerateAt(std::uint64_t now, Uuid& out) noexcept;

    // Forking: the generator is locked across the fork, so that the child
    // copies a consistent state and a free mutex. The child then draws new
    // streams, node and clock sequence before its first identifier, so that
    // parent and child never hand out the same one.
    void LockForFork() noexcept;
    void UnlockInParent() noexcept;
    void UnlockInChild() noexcept;

private:
    // Seeds both streams from the clock reading t and the random values r1 and r2.
    void SeedStreams(std::uint64_t t, std::uint64_t r1, std::uint64_t r2) noexcept;
    // Starts a new series: fresh streams (from the entropy source, or from
    // the clock when it fails), node and clock sequence.
    void Renew() noexcept;
    std::uint64_t NextRandom() noexcept;
    std::uint64_t DrawBelow(std::uint64_t bound) noexcept;
    std::uint64_t DrawNode() noexcept;
    void RenewNode() noexcept;

    Pcg32 m_streamA;
    Pcg32 m_streamB;
    std::mutex m_mutex;
    std::uint64_t m_lastTimestamp = 0;
    std::uint64_t m_node = 0;
    std::uint16_t m_clockSequence = 0;
    std::uint16_t m_initialClockSequence = 0;
    // Set in a child of a fork until its first identifier renews the series.
    bool m_renewPending = false;
    Clock m_clock;
    EntropySource m_entropy;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
