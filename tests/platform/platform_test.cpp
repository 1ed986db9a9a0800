/*
 * Exercises the platform layer's free functions: the system clock, aligned and large-block memory,
 * text conversion, native paths and environment lookup. Each memory test pairs an allocation with
 * the release made for it and passes back the same alignment or size. The text and environment
 * functions share a calling pattern: a null buffer of size zero asks for the room needed, and a
 * second call fills a buffer of that size. Zero is their answer for failure, so the tests compare
 * exact counts.
 */
#include "platform/Platform.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/WideText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace zu::common::platform {
namespace {

using test::ScopedEnvironmentVariable;
using Units = std::basic_string<WideUnit>;

TEST(PlatformClock, ReadsTheSystemTimeSince1601) {
    const SystemClockRoutine clock = FindSystemClock();
    ASSERT_NE(clock, nullptr);
    // 1601-01-01 to 1970-01-01 is 134774 days.
    constexpr std::int64_t kEpochDifference = 134774LL * 86400 * 10'000'000;
    const auto before = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::uint64_t reading = clock();
    const auto after = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The clock counts ticks of 100 ns, so ten make a microsecond: a reading of kEpochDifference +
    // 25 becomes 2. The bounds on either side allow one microsecond for rounding between the two
    // clocks.
    const auto readingMicroseconds = (static_cast<std::int64_t>(reading) - kEpochDifference) / 10;
    EXPECT_GE(readingMicroseconds, before - 1);
    EXPECT_LE(readingMicroseconds, after + 1);
}

TEST(PlatformMemory, AlignsToTheRequestedPowerOfTwo) {
    for (std::size_t alignment : {1U, 8U, 64U, 4096U}) {
        // Size zero must still give a non-null, aligned pointer that can be released.
        for (std::size_t size : {0U, 1U, 100U, 65536U}) {
            void* memory = AllocateAligned(size, alignment);
            ASSERT_NE(memory, nullptr) << size << " at " << alignment;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % alignment, 0U);
            // For size zero, size - 1 would wrap round to SIZE_MAX.
            if (size > 0) {
                static_cast<unsigned char*>(memory)[size - 1] = 0xA5;  // usable to the end
            }
            ReleaseAligned(memory, alignment);
        }
    }
}

TEST(PlatformMemory, RefusesBadAlignmentAndImpossibleSizes) {
    struct Case {
        std::size_t size;
        std::size_t alignment;
    };
    // 48 is a multiple of 16 but no power of two, so a divisibility check alone would let it
    // through. SIZE_MAX would wrap if rounded up to 64, while SIZE_MAX / 2 + 1 is already a
    // multiple of 64 and has to be refused for its size alone.
    for (const Case& c :
         {Case{16, 0}, Case{16, 3}, Case{16, 48}, Case{SIZE_MAX, 64}, Case{SIZE_MAX / 2 + 1, 64}}) {
        EXPECT_EQ(AllocateAligned(c.size, c.alignment), nullptr) << c.size << " at " << c.alignment;
    }
    ReleaseAligned(nullptr, 64);
}

TEST(PlatformMemory, LargeBlocksAreZeroFilledAndUsableToTheEnd) {
    for (std::size_t size : {std::size_t{1}, std::size_t{4095}, std::size_t{100000},
                             kLargePageSize - 1, kLargePageSize, 3 * kLargePageSize + 5}) {
        auto* block = static_cast<unsigned char*>(AllocateLargeBlock(size));
        ASSERT_NE(block, nullptr) << size;
        const std::size_t places[] = {0, size / 2, size - 1};
        // All places are read before any is written, because they coincide for small blocks: at
        // size 1 all three are 0, and a single loop would read back its own 0xA5.
        for (std::size_t at : places) EXPECT_EQ(block[at], 0) << at << " of " << size;
        for (std::size_t at : places) block[at] = 0xA5;
        ReleaseLargeBlock(block, size);
    }
    ReleaseLargeBlock(nullptr, kLargePageSize);
}

TEST(PlatformMemory, RefusesEmptyAndImpossibleLargeBlocks) {
    for (std::size_t size : {std::size_t{0}, SIZE_MAX, SIZE_MAX - kLargePageSize, SIZE_MAX / 2 + 1})
        EXPECT_EQ(AllocateLargeBlock(size), nullptr) << size;
}

TEST(PlatformText, CountsThenConvertsIntoAnExactBuffer) {
    const std::string utf8 = "path/\xC3\xA9t\xC3\xA9/\xF0\x9F\x98\x80.json";
    const Units utf16 = ZU_WIDE("path/\u00E9t\u00E9/\U0001F600.json");
    ASSERT_EQ(ConvertUtf8ToUtf16(utf8.data(), utf8.size(), nullptr, 0), utf16.size());
    // Exactly 16 units for the 20 bytes of UTF-8, with the emoji taking two units and four bytes.
    // There is no room for a terminating zero, so the conversion must not need any.
    Units wide(utf16.size(), 0);
    ASSERT_EQ(ConvertUtf8ToUtf16(utf8.data(), utf8.size(), wide.data(), wide.size()), utf16.size());
    EXPECT_EQ(wide, utf16);

    ASSERT_EQ(ConvertUtf16ToUtf8(utf16.data(), utf16.size(), nullptr, 0), utf8.size());
    std::string narrow(utf8.size(), '\0');
    ASSERT_EQ(ConvertUtf16ToUtf8(utf16.data(), utf16.size(), narrow.data(), narrow.size()),
              utf8.size());
    EXPECT_EQ(narrow, utf8);
}

TEST(PlatformText, FailsWhenTheOutputIsTooSmall) {
    // Long enough for the eight-byte steps, with the last character split.
    const std::string utf8 = "abcdefghijklmnop\xE2\x82\xAC";
    // The text needs 17 units, 16 letters and the euro sign, so this buffer is one short.
    Units wide(16, 0);
    EXPECT_EQ(ConvertUtf8ToUtf16(utf8.data(), utf8.size(), wide.data(), wide.size()), 0U);
    EXPECT_EQ(ConvertUtf8ToUtf16(utf8.data(), 16, wide.data(), 15), 0U);
    const Units utf16 = ZU_WIDE("abcdefgh\U0001F600");
    // Eight letters and a four-byte emoji need 12 bytes, again one more than there is.
    std::string narrow(11, '\0');
    EXPECT_EQ(ConvertUtf16ToUtf8(utf16.data(), utf16.size(), narrow.data(), narrow.size()), 0U);
    EXPECT_EQ(ConvertUtf16ToUtf8(utf16.data(), 8, narrow.data(), 7), 0U);
    EXPECT_EQ(ConvertUtf8ToUtf16(nullptr, 3, nullptr, 0), 0U);
    EXPECT_EQ(ConvertUtf16ToUtf8(nullptr, 3, nullptr, 0), 0U);
}

TEST(PlatformText, MakesNativePathsOnlyFromWellFormedText) {
    std::filesystem::path path;
    ASSERT_TRUE(MakeNativePath("dir/caf\xC3\xA9.json", path));
    EXPECT_TRUE(path == std::filesystem::path(u"dir/caf\u00E9.json")) << path.string();
    // The first has a lone 0xE9, which starts a three-byte sequence that never follows. The second
    // needs its explicit length of 11: without it the view would end at the zero and hold the
    // valid path "dir".
    for (std::string_view bad :
         {std::string_view("dir/caf\xE9.json"), std::string_view("dir\0/x.json", 11)}) {
        EXPECT_FALSE(MakeNativePath(bad, path)) << bad;
    }
}

constexpr const char* kVariable = "ZU_PLATFORM_TEST_VARIABLE";
// Must spell the same name as kVariable, since the tests set the variable through one and read it
// through the other.
const WideUnit* const kWideVariable = ZU_WIDE("ZU_PLATFORM_TEST_VARIABLE");

TEST(PlatformEnvironment, CopiesTheValueOrReportsTheRoomItNeeds) {
    const ScopedEnvironmentVariable variable(kVariable, "caf\xC3\xA9");
    // The filler shows that the terminating zero compared below was written by the call.
    Units buffer(8, ZU_WIDE('#'));
    ASSERT_EQ(ReadEnvironmentVariable(kWideVariable, buffer.data(), 8), 4U);
    EXPECT_EQ(buffer.substr(0, 5), Units(ZU_WIDE("caf\u00E9\0"), 5));
    // Four units and the terminating zero need five.
    EXPECT_EQ(ReadEnvironmentVariable(kWideVariable, buffer.data(), 4), 5U);
    // A result below the buffer's size is the value's length; otherwise it is the room needed,
    // terminator included.
    EXPECT_EQ(ReadEnvironmentVariable(kWideVariable, buffer.data(), 5), 4U);
    EXPECT_EQ(ReadEnvironmentVariable(kWideVariable, nullptr, 0), 5U);
}

TEST(PlatformEnvironment, AnswersZeroForWhatIsNotAReadableVariable) {
    Units buffer(16, 0);
    {
        // The value makes the entry read NAME=x=y, so a lookup that only matched the prefix would
        // wrongly find a variable called NAME=x.
        const ScopedEnvironmentVariable variable(kVariable, "x=y");
        const WideUnit loneSurrogate[] = {ZU_WIDE('Z'), 0xD800, 0};
        for (const WideUnit* name : {ZU_WIDE("ZU_PLATFORM_TEST_UNSET"), ZU_WIDE(""),
                                     ZU_WIDE("ZU_PLATFORM_TEST_VARIABLE=x"), loneSurrogate,
                                     static_cast<const WideUnit*>(nullptr)}) {
            EXPECT_EQ(ReadEnvironmentVariable(name, buffer.data(), 16), 0U);
        }
    }
    const ScopedEnvironmentVariable empty(kVariable, "");
    // A variable set to nothing gives the same answer as an unset one, so callers cannot tell them
    // apart.
    EXPECT_EQ(ReadEnvironmentVariable(kWideVariable, buffer.data(), 16), 0U);
}

}  // namespace
}  // namespace zu::common::platform
