#include "zu/common/api/Uuid.h"
#include "platform/UuidGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
namespace {

// What an identifier's fields read back as.
struct Fields {
    std::uint64_t timestamp;
    std::uint16_t clockSequence;
    std::uint64_t node;
};

Fields Decode(const Uuid& uuid) {
    const std::uint8_t* b = uuid.data();
    std::uint64_t high = 0;
    for (int i = 0; i < 8; ++i) high = (high << 8) | b[i];
    std::uint64_t node = 0;
    for (int i = 10; i < 16; ++i) node = (node << 8) | b[i];
    return {((high >> 16) << 12) | (high & 0xFFF),
            static_cast<std::uint16_t>(((b[8] & 0x3F) << 8) | b[9]), node};
}

std::string Bytes(const Uuid& uuid) {
    return std::string(reinterpret_cast<const char*>(uuid.data()), Uuid::size());
}

void ExpectVersion6Layout(const Uuid& uuid) {
    EXPECT_EQ(uuid.data()[6] & 0xF0, 0x60) << FormatUuid(uuid);
    EXPECT_EQ(uuid.data()[8] & 0xC0, 0x80) << FormatUuid(uuid);
}

constexpr std::uint64_t kCreationTime = 0x1EC9414C232AB00ULL;
std::uint64_t FixedClock() noexcept { return kCreationTime; }
std::uint32_t FixedEntropy() { return 20240521U; }
std::uint32_t FailingEntropy() { throw std::runtime_error("no random device"); }

TEST(UuidLayout, PlacesTheFieldsOfVersion6) {
    struct Case {
        std::uint64_t timestamp;
        std::uint16_t clockSequence;
        std::uint64_t node;
        const char* text;
    };
    const Case cases[] = {
        // The published example of the version 6 layout.
        {0x1EC9414C232AB00ULL, 0x33C8, 0x9F6BDECED846ULL, "1EC9414C-232A-6B00-B3C8-9F6BDECED846"},
        {0, 0, 0, "00000000-0000-6000-8000-000000000000"},
        {0x0FFFFFFFFFFFFFFFULL, 0x3FFF, 0xFFFFFFFFFFFFULL, "FFFFFFFF-FFFF-6FFF-BFFF-FFFFFFFFFFFF"},
        {0x0123456789ABCDEFULL, 0x0001, 0x010000000000ULL, "12345678-9ABC-6DEF-8001-010000000000"},
    };
    for (const Case& c : cases) {
        const Uuid uuid = ComposeUuidV6(c.timestamp, c.clockSequence, c.node);
        EXPECT_EQ(FormatUuid(uuid), c.text);
        const Fields fields = Decode(uuid);
        EXPECT_EQ(fields.timestamp, c.timestamp);
        EXPECT_EQ(fields.clockSequence, c.clockSequence);
        EXPECT_EQ(fields.node, c.node);
    }
}

TEST(UuidRandomStream, MatchesThePcg32ReferenceOutput) {
    Pcg32 stream;
    stream.Seed(42, 54);
    for (std::uint32_t expected :
         {0xa15c02b7U, 0x7b47f409U, 0xba1d3330U, 0x83d2f293U, 0xbfa4784bU, 0xcbed606eU}) {
        EXPECT_EQ(stream.Next(), expected);
    }
}

TEST(UuidGeneratorCreation, DrawsNodeAndClockSequenceFromTheSeededStreams) {
    const auto generator = UuidGenerator::Create(&FixedClock, &FixedEntropy);
    ASSERT_NE(generator, nullptr);

    // The same seeding, step by step.
    std::mt19937 engine(FixedEntropy());
    auto draw64 = [&] {
        const std::uint64_t high = engine();
        return (high << 32) | engine();
    };
    const std::uint64_t r1 = draw64();
    const std::uint64_t r2 = draw64();
    const std::uint64_t t = kCreationTime;
    Pcg32 a, b;
    a.Seed(r1 ^ t, ~t ^ reinterpret_cast<std::uintptr_t>(generator.get()));
    b.Seed(~t ^ r2, t ^ reinterpret_cast<std::uintptr_t>(&FixedClock));
    auto random64 = [&] {
        const std::uint64_t high = a.Next();
        return (high << 32) | b.Next();
    };
    const std::uint64_t node = (random64() & 0xFFFFFFFFFFFFULL) | 0x010000000000ULL;
    const std::uint64_t clockSequence = random64() & 0x3FFF;

    Uuid uuid;
    generator->GenerateAt(kCreationTime + 1, uuid);
    const Fields fields = Decode(uuid);
    EXPECT_EQ(fields.node, node);
    EXPECT_EQ(fields.clockSequence, clockSequence);
    EXPECT_EQ(fields.timestamp, kCreationTime + 1);
    ExpectVersion6Layout(uuid);
}

TEST(UuidGeneratorCreation, GivesNoGeneratorWhenTheEntropySourceFails) {
    EXPECT_EQ(UuidGenerator::Create(&FixedClock, &FailingEntropy), nullptr);
}

class UuidClockSequence : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(generator, nullptr); }
    Fields At(std::uint64_t now) {
        Uuid uuid;
        generator->GenerateAt(now, uuid);
        ExpectVersion6Layout(uuid);
        return Decode(uuid);
    }
    std::unique_ptr<UuidGenerator> generator = UuidGenerator::Create(&FixedClock, &FixedEntropy);
};

TEST_F(UuidClockSequence, KeepsItWhileTheClockAdvances) {
    const Fields first = At(kCreationTime + 10);
    const Fields second = At(kCreationTime + 11);
    EXPECT_EQ(second.clockSequence, first.clockSequence);
    EXPECT_EQ(second.node, first.node);
    EXPECT_EQ(second.timestamp, kCreationTime + 11);
}

TEST_F(UuidClockSequence, AdvancesItWithinOneTick) {
    const Fields first = At(kCreationTime + 10);
    const Fields second = At(kCreationTime + 10);
    EXPECT_EQ(second.timestamp, first.timestamp);
    EXPECT_EQ(second.node, first.node);
    EXPECT_EQ(second.clockSequence, (first.clockSequence + 1) % 16384);
}

TEST_F(UuidClockSequence, AdvancesItWhenTheClockGoesBack) {
    const Fields first = At(kCreationTime + 100);
    const Fields back = At(kCreationTime + 50);
    EXPECT_EQ(back.timestamp, kCreationTime + 50);
    EXPECT_EQ(back.clockSequence, (first.clockSequence + 1) % 16384);
    // The earlier reading is now the last one, so the next later one is no tie.
    const Fields forward = At(kCreationTime + 60);
    EXPECT_EQ(forward.clockSequence, back.clockSequence);
    // A reading at creation time is no later than the one taken at creation.
    EXPECT_EQ(At(kCreationTime).clockSequence, (forward.clockSequence + 1) % 16384);
}

TEST_F(UuidClockSequence, RenewsTheNodeAfterAFullCycleOfTies) {
    const Fields initial = At(kCreationTime + 1);
    std::set<std::string> seen;
    std::uint64_t node = initial.node;
    for (int tie = 1; tie <= 3 * 16384; ++tie) {
        Uuid uuid;
        generator->GenerateAt(kCreationTime + 1, uuid);
        ASSERT_TRUE(seen.insert(Bytes(uuid)).second) << "repeated " << FormatUuid(uuid);
        const Fields fields = Decode(uuid);
        ASSERT_EQ(fields.clockSequence, (initial.clockSequence + tie) % 16384);
        if (tie % 16384 == 0) {
            EXPECT_NE(fields.node, node) << "after " << tie << " ties";
            EXPECT_EQ(fields.node & 0x010000000000ULL, 0x010000000000ULL);
            EXPECT_LT(fields.node, 1ULL << 48);
            node = fields.node;
        } else {
            ASSERT_EQ(fields.node, node) << "after " << tie << " ties";
        }
    }
}

// Lanes of one generator, as threads hold them, at a clock that never moves.
class UuidLanes : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(generator, nullptr); }
    Fields On(UuidLane& lane) {
        Uuid uuid;
        generator->GenerateOnAt(lane, kCreationTime, uuid);
        ExpectVersion6Layout(uuid);
        EXPECT_TRUE(seen.insert(Bytes(uuid)).second) << "repeated " << FormatUuid(uuid);
        return Decode(uuid);
    }
    std::unique_ptr<UuidGenerator> generator = UuidGenerator::Create(&FixedClock, &FixedEntropy);
    std::set<std::string> seen;
};

TEST_F(UuidLanes, TiesAdvanceEachLaneByOneWithinItsBlockUnderTheOneNode) {
    // A tie in the generator's own lane, whose block starts at the initial
    // clock sequence.
    Uuid own;
    generator->GenerateAt(kCreationTime, own);
    const Fields first = Decode(own);
    const int initial = (first.clockSequence + 16384 - 1) % 16384;
    UuidLane* a = generator->TakeLane();
    UuidLane* b = generator->TakeLane();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    // Each lane starts a block of its own, after the generator's own one.
    const Fields a0 = On(*a);
    const Fields b0 = On(*b);
    constexpr int kBlock = kUuidLaneBlockSize;
    EXPECT_EQ(a0.clockSequence, (initial + kBlock) % 16384);
    EXPECT_EQ(b0.clockSequence, (initial + 2 * kBlock) % 16384);
    for (int tie = 1; tie < kBlock; ++tie) {
        const Fields a1 = On(*a);
        const Fields b1 = On(*b);
        ASSERT_EQ(a1.clockSequence, (a0.clockSequence + tie) % 16384);
        ASSERT_EQ(b1.clockSequence, (b0.clockSequence + tie) % 16384);
        ASSERT_EQ(a1.node, first.node);
        ASSERT_EQ(b1.node, first.node);
    }
    // At the end of its block a lane goes on at the next block free.
    EXPECT_EQ(On(*a).clockSequence, (initial + 3 * kBlock) % 16384);
    // The generator's own lane, too, left its block where the others took theirs.
    Uuid next;
    generator->GenerateAt(kCreationTime, next);
    EXPECT_EQ(Decode(next).clockSequence, (initial + 2) % 16384);
}

TEST_F(UuidLanes, AReturnedLaneGoesOnWithItsSeriesForTheNextThread) {
    UuidLane* lane = generator->TakeLane();
    ASSERT_NE(lane, nullptr);
    const Fields before = On(*lane);
    generator->ReturnLane(lane);
    UuidLane* again = generator->TakeLane();
    EXPECT_EQ(again, lane);
    const Fields after = On(*again);
    EXPECT_EQ(after.clockSequence, (before.clockSequence + 1) % 16384);
    EXPECT_EQ(after.node, before.node);
    EXPECT_NE(generator->TakeLane(), lane) << "a lane a thread holds is given to no other";
}

TEST_F(UuidLanes, ANewNodeIsNoneThatALaneStillCarries) {
    // One lane keeps its first block (and the node of its time) while the
    // other goes through two cycles of clock sequences.
    UuidLane* keeper = generator->TakeLane();
    UuidLane* busy = generator->TakeLane();
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(busy, nullptr);
    const Fields kept = On(*keeper);
    std::set<std::uint64_t> nodes{kept.node};
    for (int i = 0; i < 2 * 16384; ++i) nodes.insert(On(*busy).node);
    EXPECT_EQ(nodes.size(), 3u) << "two renewals, each to a node of its own";
    EXPECT_EQ(On(*keeper).node, kept.node);
}

TEST_F(UuidLanes, MoreLanesThanACycleHasBlocksStayDistinct) {
    // Three cycles' worth of lanes hold blocks at once, under nodes renewed
    // while the lanes before still carry theirs; each then goes on into its
    // second block.
    std::vector<UuidLane*> lanes;
    for (int i = 0; i < 3 * 16384 / kUuidLaneBlockSize; ++i) {
        lanes.push_back(generator->TakeLane());
        ASSERT_NE(lanes.back(), nullptr);
    }
    std::set<std::uint64_t> nodes;
    for (int tie = 0; tie <= kUuidLaneBlockSize; ++tie)
        for (UuidLane* lane : lanes) nodes.insert(On(*lane).node);
    EXPECT_GE(nodes.size(), 3u) << "a node renewed at each cycle's end";
}

// Runs make on several threads at once and gathers what they made.
template <class Make>
std::vector<std::string> GenerateOnThreads(int threads, int perThread, Make make) {
    std::vector<std::vector<std::string>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            made[t].reserve(perThread);
            for (int i = 0; i < perThread; ++i) {
                Uuid uuid;
                make(uuid);
                made[t].push_back(Bytes(uuid));
            }
        });
    }
    for (auto& worker : workers) worker.join();
    std::vector<std::string> all;
    for (auto& part : made) all.insert(all.end(), part.begin(), part.end());
    return all;
}

void ExpectAllDistinct(std::vector<std::string> identifiers) {
    std::sort(identifiers.begin(), identifiers.end());
    const auto repeat = std::adjacent_find(identifiers.begin(), identifiers.end());
    EXPECT_EQ(repeat, identifiers.end()) << "an identifier was handed out twice";
}

TEST(UuidConcurrency, TiesOnManyThreadsStayDistinct) {
    // A clock that never moves: every identifier after creation is a tie, and
    // the count passes two node renewals.
    const auto generator = UuidGenerator::Create(&FixedClock, &FixedEntropy);
    ASSERT_NE(generator, nullptr);
    ExpectAllDistinct(GenerateOnThreads(8, 5000, [&](Uuid& uuid) { generator->Generate(uuid); }));
}

TEST(UuidConcurrency, TiesInLanesOnManyThreadsStayDistinct) {
#if defined(_WIN32)
    // The MinGW thread library runs a thread's thread_local destructors after
    // its own thread state is gone: a mutex refuses to lock there and the
    // emulated thread-locals are freed, so no lock can be taken at that point.
    GTEST_SKIP() << "thread_local destructors cannot take a lock in the MinGW build";
#endif
    // Every identifier a tie, through several renewals of the node while
    // other lanes still carry the one before; threads end and their lanes go
    // to the threads after them.
    const auto generator = UuidGenerator::Create(&FixedClock, &FixedEntropy);
    ASSERT_NE(generator, nullptr);
    std::vector<std::string> all;
    for (int round = 0; round < 3; ++round) {
        const auto made = GenerateOnThreads(8, 5000, [&](Uuid& uuid) {
            struct Held {
                UuidGenerator* generator;
                UuidLane* lane;
                ~Held() {
                    if (lane != nullptr) generator->ReturnLane(lane);
                }
            };
            thread_local Held held{generator.get(), generator->TakeLane()};
            if (held.lane != nullptr)
                generator->GenerateOnAt(*held.lane, kCreationTime, uuid);
            else
                generator->Generate(uuid);
        });
        all.insert(all.end(), made.begin(), made.end());
    }
    ExpectAllDistinct(std::move(all));
}

TEST(UuidConcurrency, ProcessWideIdentifiersAreDistinct) {
    ExpectAllDistinct(GenerateOnThreads(8, 20000, [](Uuid& uuid) { GenerateUuidV6(uuid); }));
}

std::uint64_t SystemTimeSince1582() {
    const auto sinceUnixEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // 1582-10-15 to 1970-01-01 is 141427 days.
    return static_cast<std::uint64_t>(sinceUnixEpoch.count() / 100) +
           141427ULL * 86400 * 10'000'000;
}

TEST(UuidGenerateV6, CarriesTheSystemTime) {
    const std::uint64_t before = SystemTimeSince1582();
    Uuid uuid;
    GenerateUuidV6(uuid);
    const std::uint64_t after = SystemTimeSince1582();
    ExpectVersion6Layout(uuid);
    const Fields fields = Decode(uuid);
    EXPECT_GE(fields.timestamp, before);
    EXPECT_LE(fields.timestamp, after);
    EXPECT_EQ(fields.node & 0x010000000000ULL, 0x010000000000ULL);
}

TEST(UuidGenerateV6, GivesIdentifiersInTheLastDestructorsOfAThread) {
#if defined(_WIN32)
    // The MinGW thread library runs a thread's thread_local destructors after
    // its own thread state is gone: a mutex refuses to lock there and the
    // emulated thread-locals are freed, so no lock can be taken at that point.
    GTEST_SKIP() << "thread_local destructors cannot take a lock in the MinGW build";
#endif
    // Built before the thread's first identifier, so destroyed after the
    // thread gave its lane back.
    struct MakesOneAtTheEnd {
        Uuid* out;
        ~MakesOneAtTheEnd() { GenerateUuidV6(*out); }
    };
    Uuid first, last;
    std::thread([&] {
        thread_local MakesOneAtTheEnd atTheEnd{&last};
        GenerateUuidV6(first);
    }).join();
    ExpectVersion6Layout(last);
    EXPECT_NE(last, Uuid{});
    EXPECT_NE(last, first);
    EXPECT_GE(Decode(last).timestamp, Decode(first).timestamp);
}

TEST(UuidClock, ReadsTheSystemTimeSince1582) {
    const std::uint64_t before = SystemTimeSince1582();
    const std::uint64_t reading = GetUuidTimestamp();
    const std::uint64_t after = SystemTimeSince1582();
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, after);
}

TEST(UuidGenerateV6, SortsByCreationTime) {
    Uuid previous;
    GenerateUuidV6(previous);
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        Uuid next;
        GenerateUuidV6(next);
        ASSERT_GT(Decode(next).timestamp, Decode(previous).timestamp);
        EXPECT_GT(Bytes(next), Bytes(previous)) << FormatUuid(previous) << " " << FormatUuid(next);
        EXPECT_NE(next, previous);
        previous = next;
    }
}

}  // namespace
}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
