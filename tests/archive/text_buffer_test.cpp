#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "archive/TextBuffer.h"
#include "platform/Platform.h"
#include "support/ThreadsTogether.h"

#if defined(__linux__)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zu::common::test {
namespace {

using abi::ZU_IMPL_NAMESPACE::TextBuffer;

// The byte at position index of the text the tests write.
char PatternByte(std::size_t index) { return static_cast<char>('a' + index % 23); }

bool HoldsPattern(const TextBuffer& text, std::size_t size) {
    if (text.size() != size) return false;
    for (std::size_t index = 0; index < size; ++index)
        if (text.data()[index] != PatternByte(index)) return false;
    return true;
}

// The text grows through both of its kinds of memory, by single bytes, by
// runs and by room written in place, and keeps every byte on each way.
TEST(TextBuffer, KeepsItsBytesWhileItGrowsIntoLargeMemory) {
    // Past the large-text threshold, into the system's memory at the C
    // allocator's own threshold for blocks of their own (128 KiB), whose
    // block of small pages then grows past the large page size and on.
    const std::size_t total = 2 * platform::kLargePageSize + 4 * TextBuffer::kLargeText;
    const struct {
        const char* name;
        std::size_t step;  // bytes per write
    } ways[] = {{"push_back", 0}, {"append of 7 bytes", 7}, {"room of 4093 bytes", 4093}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TextBuffer text;
        std::string run;
        while (text.size() < total) {
            const std::size_t at = text.size();
            if (way.step == 0) {
                text.push_back(PatternByte(at));
            } else if (way.step == 7) {
                run.clear();
                for (std::size_t index = 0; index < way.step; ++index)
                    run.push_back(PatternByte(at + index));
                text.append(run);
            } else {
                char* room = text.Room(way.step);
                for (std::size_t index = 0; index < way.step; ++index)
                    room[index] = PatternByte(at + index);
                text.SetEnd(room + way.step);
            }
        }
        ASSERT_TRUE(HoldsPattern(text, text.size()));
        text.resize(5);
        EXPECT_TRUE(HoldsPattern(text, 5));
        text.resize(9);  // never lengthens
        EXPECT_EQ(text.size(), 5u);
    }
}

TEST(TextBuffer, AGrowthThatCannotBeMadeLeavesTheTextAsItWas) {
    for (const std::size_t size :
         {std::size_t{100}, 3 * TextBuffer::kLargeText, 2 * TextBuffer::kSystemText + 1}) {
        SCOPED_TRACE(size);
        TextBuffer text;
        for (std::size_t index = 0; index < size; ++index) text.push_back(PatternByte(index));
        // More than any allocator gives, and a size that overflows.
        EXPECT_THROW(text.reserve(std::numeric_limits<std::size_t>::max() / 2), std::bad_alloc);
        EXPECT_THROW(text.Room(std::numeric_limits<std::size_t>::max() - 1), std::bad_alloc);
        EXPECT_TRUE(HoldsPattern(text, size));
        text.push_back(PatternByte(size));
        EXPECT_TRUE(HoldsPattern(text, size + 1));
    }
}

TEST(TextBuffer, SwapExchangesTextsOfEveryKindAndReleaseEmpties) {
    // A text from the C allocator and one in the system's memory, each
    // against a small one.
    for (const std::size_t size : {2 * TextBuffer::kLargeText, TextBuffer::kSystemText + 1}) {
        SCOPED_TRACE(size);
        TextBuffer small;
        TextBuffer large;
        for (std::size_t index = 0; index < 10; ++index) small.push_back(PatternByte(index));
        for (std::size_t index = 0; index < size; ++index) large.push_back(PatternByte(index));
        small.swap(large);
        EXPECT_TRUE(HoldsPattern(small, size));
        EXPECT_TRUE(HoldsPattern(large, 10));
        // Each keeps growing in the memory it took over.
        large.append("k");
        small.push_back(PatternByte(size));
        EXPECT_EQ(large.view(), std::string("abcdefghijk"));
        EXPECT_TRUE(HoldsPattern(small, size + 1));
        small.reserve(4 * size);
        EXPECT_TRUE(HoldsPattern(small, size + 1));
        small.Release();
        EXPECT_TRUE(small.empty());
        EXPECT_EQ(small.data(), nullptr);
        small.push_back('x');
        EXPECT_EQ(small.view(), "x");
    }
}

// Writes a long text of size bytes, a page at a time, and returns how many of
// its pages, as the text found its room before writing, already held what
// the last such text wrote there (a fresh block holds zeros).
std::size_t PagesFoundWritten(std::size_t size) {
    TextBuffer text;
    char* room = text.Room(size);
    std::size_t found = 0;
    // The first page is left out: a kept block records its size there.
    for (std::size_t index = 4096; index < size; index += 4096) {
        if (room[index] == PatternByte(index)) ++found;
        room[index] = PatternByte(index);
    }
    text.SetEnd(room + size);
    return found;
}

// Drops whatever block is kept: a text too long to keep takes it and goes
// back whole.
void DropTheKeptBlock() {
    TextBuffer text;
    text.reserve(TextBuffer::kMaxKeptText + TextBuffer::kSystemText);
    text.append("x");
}

// The block of a long text released serves the next long text, its pages in
// place with what they held (so they need neither faults nor zeroing); a
// block longer than the kept ones goes back. Texts from the C allocator's
// threshold on are kept, those of small pages as those of large ones. A
// child process starts with no kept block: it neither writes into pages it
// shares with its parent nor holds on to them, while the parent keeps its
// block.
TEST(TextBuffer, TheNextLongTextWritesIntoTheBlockOfTheLastOne) {
#if !defined(__linux__)
    GTEST_SKIP() << "a released block is kept on Linux only";
#endif
    // Of small pages (384 KiB) and of large ones.
    for (const std::size_t size : {std::size_t{384} << 10, 4 * platform::kLargePageSize}) {
        SCOPED_TRACE(size);
        const std::size_t pages = size / 4096 - 1;
        DropTheKeptBlock();
        EXPECT_EQ(PagesFoundWritten(size), 0U) << "a new block holds zeros";
        // The system may take back a few of the kept pages meanwhile, not most.
        EXPECT_GT(PagesFoundWritten(size), pages / 2) << "of " << pages << " pages";
#if defined(__linux__)
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) _exit(PagesFoundWritten(size) == 0 ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the child found what its parent wrote";
        EXPECT_GT(PagesFoundWritten(size), pages / 2) << "the parent's, of " << pages << " pages";
#endif
        DropTheKeptBlock();
        EXPECT_EQ(PagesFoundWritten(size), 0U) << "after the kept block went back";
    }
}

// A text expected to grow long starts in the kept block only when it is
// empty and a block is kept, and writes from its start whatever it held.
TEST(TextBuffer, AnEmptyTextStartsInTheKeptBlock) {
    DropTheKeptBlock();
    {
        TextBuffer text;
        text.StartInKeptBlock();  // nothing kept: as it was
        EXPECT_EQ(text.data(), nullptr);
        text.append("abc");
        EXPECT_EQ(text.view(), "abc");
    }
    const char* block = nullptr;
    {
        TextBuffer text;
        text.reserve(3 * TextBuffer::kSystemText);
        text.append("the long text");
        block = text.data();
    }
    {
        // Not empty: its own memory stays.
        TextBuffer text;
        text.append("xy");
        text.StartInKeptBlock();
        EXPECT_EQ(text.view(), "xy");
        EXPECT_NE(text.data(), block);
    }
    TextBuffer text;
    text.StartInKeptBlock();
#if defined(__linux__)
    EXPECT_EQ(text.data(), block) << "the kept block";
#endif
    EXPECT_TRUE(text.empty());
    text.append("new");
    EXPECT_EQ(text.view(), "new");
    // It grows past the kept block's length with its bytes.
    const std::size_t size = 7 * TextBuffer::kSystemText;
    text.clear();
    for (std::size_t index = 0; index < size; ++index) text.push_back(PatternByte(index));
    EXPECT_TRUE(HoldsPattern(text, size));
}

// Threads that write long texts at once, each taking and giving back the
// kept block in turn, never write into one block together.
TEST(TextBufferConcurrency, LongTextsOfManyThreadsKeepTheirOwnBytes) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 12;
    const std::size_t size = TextBuffer::kSystemText + 3 * TextBuffer::kLargeText;
    std::atomic<int> damaged{0};
    RunOnThreadsTogether(kThreads, [&](int thread) {
        // Texts of two lengths, so that a kept block is sometimes too
        // short and is grown when it is taken.
        const std::size_t mine = size << (thread % 2);
        for (int round = 0; round < kRounds; ++round) {
            const char mark = static_cast<char>('A' + thread);
            TextBuffer text;
            // Grown by halves, so that the kept block is taken and grown too.
            text.reserve(mine / 2);
            std::memset(text.Extend(mine / 2), mark, mine / 2);
            std::memset(text.Extend(mine - mine / 2), mark, mine - mine / 2);
            std::this_thread::yield();
            for (std::size_t index = 0; index < mine; index += 509)
                if (text.data()[index] != mark) {
                    ++damaged;
                    break;
                }
        }
    });
    EXPECT_EQ(damaged.load(), 0);
}

}  // namespace
}  // namespace zu::common::test
