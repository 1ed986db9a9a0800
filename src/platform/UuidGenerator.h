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

// Clock sequences per block of a lane: a power of two, so that the blocks of
// one cycle tile the clock sequences from the initial one on. A lane takes the
// generator's mutex once per block; blocks this large keep threads that make
// identifiers at once from waiting on it (and so on each other), and 16 of
// them make a cycle, after which the node is renewed.
inline constexpr std::uint16_t kUuidLaneBlockSize = 1024;

// One series of identifiers: its last timestamp, its clock sequence and the
// node it carries. A lane holds a block of consecutive clock sequences that
// no other lane holds with the same node, so that lanes on different threads
// hand out distinct identifiers without sharing a lock: a timestamp that does
// not advance moves the clock sequence on within the block, and only the end
// of the block goes back to the generator for the next one. A lane is used by
// one thread at a time.
// Lanes are padded to two cache lines, so that the fields that threads write
// on every identifier (at the start) of two lanes never share a line however
// the heap places the lanes, and threads do not slow each other down.
struct UuidLane {
    std::uint64_t lastTimestamp = 0;
    std::uint64_t node = 0;
    std::uint16_t clockSequence = 0;
    // How many more ties the block takes.
    std::uint16_t blockLeft = 0;
    // Whether the lane holds a block of the generator's current series; a
    // fork starts a new one.
    bool holdsBlock = false;
    // Every lane of the generator, and the lanes no thread holds.
    UuidLane* nextLane = nullptr;
    UuidLane* nextFree = nullptr;
    unsigned char padding[128 - 40]{};
};
static_assert(sizeof(UuidLane) == 128);

// The state that keeps identifiers of one process distinct: a random node and
// two PCG streams, the clock sequence that the next block of a lane starts
// at, and the lanes, guarded by one mutex. The generator's own lane, used
// under the mutex, makes the identifiers of Generate and GenerateAt; taken
// alone it is the one series of a process-wide generator (a tie advances the
// clock sequence by one, a full cycle of them renews the node), since its
// blocks follow each other while no other lane takes one.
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

    ~UuidGenerator();
    UuidGenerator(const UuidGenerator&) = delete;
    UuidGenerator& operator=(const UuidGenerator&) = delete;

    // A new identifier at the clock's current reading, which is taken before
    // the lock, so a thread may enter with an older reading than the last.
    void Generate(Uuid& out) noexcept;

    // Lanes for threads: a lane no thread holds, or a new one; null when its
    // memory cannot be had. A returned lane keeps its series for the next
    // thread that takes it.
    UuidLane* TakeLane() noexcept;
    void ReturnLane(UuidLane* lane) noexcept;
    // A new identifier of lane at the clock's current reading, without the
    // lock unless the lane needs a block.
    void GenerateOn(UuidLane& lane, Uuid& out) noexcept;
    void GenerateOnAt(UuidLane& lane, std::uint64_t now, Uuid& out) noexcept;

    // A new identifier at timestamp now. A timestamp that does not advance
    // past the last one advances the clock sequence instead; when that comes
    // back to its first value the node is renewed.
    void GenerateAt(std::uint64_t now, Uuid& out) noexcept;

    // Forking: the generator is locked across the fork, so that the child
    // copies a consistent state and a free mutex. The child then draws new
    // streams, node and clock sequence before its first identifier, and
    // every lane takes a new block with the new node before its next one, so
    // that parent and child never hand out the same one. The lanes of the
    // parent's other threads, which the child does not have, become free,
    // all but kept (the lane of the forking thread, or null).
    void LockForFork() noexcept;
    void UnlockInParent() noexcept;
    void UnlockInChild(UuidLane* kept) noexcept;

private:
    // Seeds both streams from the clock reading t and the random values r1 and r2.
    void SeedStreams(std::uint64_t t, std::uint64_t r1, std::uint64_t r2) noexcept;
    // Starts a new series: fresh streams (from the entropy source, or from
    // the clock when it fails), node and clock sequence.
    void Renew() noexcept;
    std::uint64_t NextRandom() noexcept;
    std::uint64_t DrawBelow(std::uint64_t bound) noexcept;
    std::uint64_t DrawNode() noexcept;
    // A node that no lane carries, within the attempts of a renewal.
    std::uint64_t DrawDistinctNode(std::uint64_t oldNode) noexcept;
    bool CarriedByALane(std::uint64_t node) const noexcept;
    void RenewNode() noexcept;
    // The identifier of lane at now, with the mutex held.
    void GenerateLocked(UuidLane& lane, std::uint64_t now, Uuid& out) noexcept;
    // Gives lane the next block of clock sequences, with the node; the block
    // that completes a cycle of them renews the node first.
    void GiveBlock(UuidLane& lane) noexcept;

    Pcg32 m_streamA;
    Pcg32 m_streamB;
    std::mutex m_mutex;
    std::uint64_t m_node = 0;
    std::uint16_t m_initialClockSequence = 0;
    // The blocks given since the series began.
    std::uint32_t m_blocksGiven = 0;
    // Set in a child of a fork until its first identifier renews the series.
    bool m_renewPending = false;
    UuidLane m_ownLane;
    UuidLane* m_threadLanes = nullptr;
    UuidLane* m_freeLanes = nullptr;
    Clock m_clock;
    EntropySource m_entropy;
};

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
