// A large loaded document takes its memory from the system, and what it held
// is kept for the next large document: a document read into memory that an
// earlier one used holds its own values only, however their sizes follow
// each other, and documents loaded on many threads at once never share it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "archive/JsonDocument.h"
#include "archive/JsonDocumentParser.h"
#include "support/ThreadsTogether.h"

namespace zu::common::test {
namespace {

using abi::ZU_IMPL_NAMESPACE::JsonDocument;
using abi::ZU_IMPL_NAMESPACE::JsonKind;
using abi::ZU_IMPL_NAMESPACE::JsonValue;
using abi::ZU_IMPL_NAMESPACE::ParseFailure;
using abi::ZU_IMPL_NAMESPACE::ParseJsonText;

std::string KeyOf(std::size_t member) {
    const std::string digits = std::to_string(member);
    std::string key(9 - digits.size(), '0');
    key[0] = 'm';
    return key + digits;
}

// The string of a member: longer than a node holds, so that it lies among
// the document's bytes.
std::string StringOf(unsigned seed, std::size_t member, std::size_t length) {
    return std::string(length, static_cast<char>('a' + (seed + member) % 26)) +
           std::to_string(member);
}

// An object of `members` members in key order, each an array of a number,
// a string and an object: {"m00000000":[seed+0,"aaa...0",{"n":-0}],...}.
std::string DocumentText(unsigned seed, std::size_t members, std::size_t length) {
    std::string text = "{";
    for (std::size_t member = 0; member < members; ++member) {
        if (member != 0) text += ',';
        text += '"' + KeyOf(member) + "\":[" + std::to_string(seed + member) + ",\"" +
                StringOf(seed, member, length) + "\",{\"n\":-" + std::to_string(member) + "}]";
    }
    return text + "}";
}

// Whether every member of a document parsed from DocumentText holds what
// the text gave it.
::testing::AssertionResult HoldsItsOwnValues(const JsonDocument& document, unsigned seed,
                                             std::size_t members, std::size_t length) {
    const JsonValue root = document.Root();
    if (!root.IsObject() || root.Size() != members)
        return ::testing::AssertionFailure() << "the root has " << root.Size() << " members";
    for (std::size_t member = 0; member < members; ++member) {
        JsonValue value;
        JsonValue inner;
        if (!root.Member(KeyOf(member), value) || value.Size() != 3 ||
            value.Element(0).Unsigned() != seed + member ||
            value.Element(1).String() != StringOf(seed, member, length) ||
            !value.Element(2).Member("n", inner) || inner.Kind() != JsonKind::Integer ||
            inner.Integer() != -static_cast<std::int64_t>(member))
            return ::testing::AssertionFailure() << "member " << member << " changed";
    }
    return ::testing::AssertionSuccess();
}

bool Parse(const std::string& text, JsonDocument& document) {
    ParseFailure failure;
    return ParseJsonText(text, document, failure);
}

// Documents of sizes that grow, shrink and grow again (a kept block too
// short is grown, one too long serves a shorter document), one loaded while
// another lives (it cannot take the other's memory), and a small one.
TEST(JsonDocumentMemory, ADocumentReadIntoTheMemoryOfAnEarlierOneHoldsItsOwnValues) {
    const struct {
        std::size_t members;
        std::size_t length;  // of each string
    } rounds[] = {{8000, 30}, {20000, 12}, {3000, 100}, {20000, 40}, {40, 20}, {10000, 60}};
    unsigned seed = 1;
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.members);
        JsonDocument document;
        ASSERT_TRUE(Parse(DocumentText(seed, round.members, round.length), document));
        EXPECT_TRUE(HoldsItsOwnValues(document, seed, round.members, round.length));
        // Another large document while this one lives, and then this one
        // again after the other is gone.
        {
            JsonDocument other;
            ASSERT_TRUE(Parse(DocumentText(seed + 1, round.members, round.length), other));
            EXPECT_TRUE(HoldsItsOwnValues(other, seed + 1, round.members, round.length));
        }
        EXPECT_TRUE(HoldsItsOwnValues(document, seed, round.members, round.length));
        // Cleared and filled again.
        document.Clear();
        ASSERT_TRUE(Parse(DocumentText(seed + 2, round.members, round.length), document));
        EXPECT_TRUE(HoldsItsOwnValues(document, seed + 2, round.members, round.length));
        seed += 3;
    }
}

#if defined(__linux__)
long PageFaultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
#endif

// The next large document finds the pages of the last one in place: once a
// document of this size has been loaded twice (the first load may need
// several blocks, of which the longest is kept and grown to hold them all),
// loading it again faults in few pages, where the first load faulted in its
// whole memory.
TEST(JsonDocumentMemory, TheNextLargeDocumentFindsThePagesOfTheLastOneInPlace) {
#if !defined(__linux__)
    GTEST_SKIP() << "a released document's memory is kept on Linux only";
#else
    // About 6 MB, more than the other tests' documents, so that a block
    // they left kept is too short and grows.
    constexpr std::size_t kMembers = 6000;
    constexpr std::size_t kLength = 1000;
    const std::string text = DocumentText(7, kMembers, kLength);
    long faults[3] = {0, 0, 0};
    for (long& count : faults) {
        JsonDocument document;
        const long before = PageFaultsOfThisThread();
        ASSERT_TRUE(Parse(text, document));
        count = PageFaultsOfThisThread() - before;
        EXPECT_TRUE(HoldsItsOwnValues(document, 7, kMembers, kLength));
    }
    // A new block of 6 MB takes about 1,500 faults of 4 KiB pages.
    EXPECT_GT(faults[0], 500) << "the first load";
    EXPECT_LT(faults[2], faults[0] / 4)
        << "the first load took " << faults[0] << ", the second " << faults[1];
#endif
}

// Threads that load large documents at once, each taking and giving back the
// kept memory in turn, never build into the same memory.
TEST(JsonDocumentConcurrency, LargeDocumentsOfManyThreadsKeepTheirOwnValues) {
    constexpr int kThreads = 4;
    constexpr unsigned kRounds = 4;
    std::atomic<int> damaged{0};
    RunOnThreadsTogether(kThreads, [&](int index) {
        const auto thread = static_cast<unsigned>(index);
        // Documents of two sizes, so that the kept memory is sometimes
        // too short and grows.
        const std::size_t members = 4000 << (thread % 2);
        for (unsigned round = 0; round < kRounds; ++round) {
            const unsigned seed = thread * 100 + round;
            JsonDocument document;
            if (!Parse(DocumentText(seed, members, 40), document) ||
                !HoldsItsOwnValues(document, seed, members, 40))
                ++damaged;
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(damaged.load(), 0);
}

}  // namespace
}  // namespace zu::common::test
