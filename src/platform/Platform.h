#pragma once

// The library's only door to the operating system: every other part reaches
// the clock, text conversion, the environment, the debugger query, aligned
// memory and file replacement through these functions. Each platform implements them in its own
// directory; none of them raises.

#include "zu/common/api/WideString.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zu::common::platform {

using WideUnit = WideString::value_type;

// --- Clock -----------------------------------------------------------------

// Reads the system time as 100-nanosecond intervals since 1601-01-01 UTC.
using SystemClockRoutine = std::uint64_t (*)() noexcept;

// Looks up the most precise clock routine the platform offers; null when it
// offers none. Every call looks again, so callers cache the result.
SystemClockRoutine FindSystemClock() noexcept;

// --- Text ------------------------------------------------------------------

// The longest input, in code units, that the conversions accept.
inline constexpr std::size_t kMaxConvertibleLength = 0x7FFFFFFF;

// Converts `length` bytes of UTF-8 (zero bytes convert like any other) to
// UTF-16. With a null `output` returns the number of units the text needs;
// otherwise writes the units into `output` and returns their number. Returns
// 0 when the text is not well-formed UTF-8 (overlong forms, encoded
// surrogates, values above U+10FFFF, truncated or stray continuation bytes),
// when it is longer than kMaxConvertibleLength, or when `capacity` is too
// small. Never substitutes a replacement character.
std::size_t ConvertUtf8ToUtf16(const char* text, std::size_t length, WideUnit* output,
                               std::size_t capacity) noexcept;

// The reverse: UTF-16 to UTF-8 with the same contract; an unpaired surrogate
// makes the text invalid.
std::size_t ConvertUtf16ToUtf8(const WideUnit* text, std::size_t length, char* output,
                               std::size_t capacity) noexcept;

// Converts a UTF-8 path to the form the platform's file functions take.
// False when the path is not well-formed UTF-8 or contains a zero byte (the
// file functions would name another file).
bool MakeNativePath(std::string_view utf8Path, std::filesystem::path& nativePath) noexcept;

// --- Environment -----------------------------------------------------------

// Copies the value of the process environment variable `name` (zero
// terminated UTF-16) into `buffer`, which holds `capacity` units, followed by
// a terminating zero. Returns the number of units copied without the zero;
// 0 when the variable does not exist, is empty, or its name or value cannot
// be converted; the number of units needed including the zero when the value
// does not fit.
std::uint32_t ReadEnvironmentVariable(const WideUnit* name, WideUnit* buffer,
                                      std::uint32_t capacity) noexcept;

// --- Debugger --------------------------------------------------------------

// True when a debugger (on Linux: any tracer) is attached to the process.
bool IsDebuggerPresent() noexcept;

// --- Files -----------------------------------------------------------------

// Writes `text` to the file at `path` as a text file (each line feed in the
// platform's line-end convention) and reports whether every byte reached it;
// false leaves an existing file's content as it was, unless it had to be
// written in place, and never leaves a temporary file behind. Through
// symbolic links the file linked to is written, and made when it is missing;
// a link is followed only where the system itself would follow it for this
// caller (on Linux, fs.protected_symlinks applies).
// A regular file, or a missing one, is replaced atomically: the text goes to
// a new file in the same folder, made private and exclusively (on Linux
// unnamed until it is complete, where the file system allows it), which
// takes the old file's owner, group and mode and is flushed to the disk
// before it is renamed over the old one; the folder is flushed after the
// rename where the caller may read it. Readers see the old text or the new
// one, never a mix, and a power loss after a successful save keeps the new
// one. A save also removes the temporary files that earlier saves of the
// same file left when they were killed.
// Only a file that a new one cannot replace is written in place: one with
// other names, one whose owner or group a new file cannot take, one in a
// folder that takes no new files from the caller, devices and pipes (a pipe
// only while something reads it: the save never waits for a reader). Any
// other failure to make the new file (a full disk, a quota, too many open
// files) fails the save with the old text untouched. A file the caller may
// not write (a read-only one included, whoever the caller is) and a folder
// are refused.
bool ReplaceFileWithText(const std::filesystem::path& path, std::string_view text) noexcept;

// The most bytes a document file may hold: ReadDocumentFile refuses a larger
// file (1 GiB).
inline constexpr std::uint64_t kMaxDocumentFileBytes = std::uint64_t{1} << 30;

// What became of reading a document file.
enum class FileReading {
    Read,         // every byte is in the result
    Missing,      // no file has that name
    Directory,    // the name is a folder's
    NotAFile,     // the name is a device's, a pipe's or a socket's
    TooLarge,     // the file holds more than the limit
    CannotOpen,   // the file exists but may not be opened (permissions, a loop of links)
    CannotRead,   // reading failed part way
    OutOfMemory,  // the bytes did not fit in memory
};

// Reads the whole regular file at `path`, byte for byte (no line-end
// translation), into `bytes`, at most `limit` bytes of it. Anything that is
// not a regular file is refused without being read, and opening it never
// waits (a pipe without a writer, a device). Whatever the outcome, `bytes`
// holds the file's bytes only on FileReading::Read and is empty otherwise.
FileReading ReadDocumentFile(const std::filesystem::path& path, std::string& bytes,
                             std::uint64_t limit = kMaxDocumentFileBytes) noexcept;

// --- Processes -------------------------------------------------------------

// A step of forking the process: run before the fork, then in the parent or
// in the child after it.
using ForkStep = void (*)() noexcept;

// Has the three steps run around every later fork of the process, for state
// that a child must not share with its parent. Where processes cannot fork,
// does nothing. False when they cannot be registered.
bool WatchForks(ForkStep prepare, ForkStep inParent, ForkStep inChild) noexcept;

// A slot that holds one value per thread and hands a thread's value to a step
// when the thread ends (the thread that ends the process may keep its value).
// Setting it allocates nothing. Since the step is code of the library, which
// threads may run after a host has let go of the library, making a slot keeps
// the library loaded until the process ends. Under MinGW the step of a
// std::thread runs after the thread's thread_local variables were freed, so
// the value must not be the address of one (one the step uses is made anew).
using ThreadEndStep = void (*)(void* value) noexcept;
struct ThreadSlot {
    std::uintptr_t id = 0;
};
// A new slot, whose step runs for every non-null value a thread leaves in it;
// false when the system has none left. Slots are never given back.
bool MakeThreadSlot(ThreadEndStep step, ThreadSlot& slot) noexcept;
// Sets this thread's value of the slot; false when it cannot be set.
bool SetThreadSlot(ThreadSlot slot, void* value) noexcept;

// --- Memory ----------------------------------------------------------------

// `size` bytes aligned to `alignment` (a power of two), or null when the
// memory cannot be obtained or the alignment is not a power of two. Release
// with ReleaseAligned and the same alignment.
void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept;

// Releases memory from AllocateAligned; null is ignored.
void ReleaseAligned(void* memory, std::size_t alignment) noexcept;

// The size of the large pages that AllocateLargeBlock asks for (2 MiB).
inline constexpr std::size_t kLargePageSize = std::size_t{1} << 21;

// Whether a block from AllocateLargeBlock is offered large pages.
enum class LargePages : bool { Offer, Decline };

// `size` zero-filled bytes straight from the system, for a block that is
// filled front to back and released whole: the first touch of each page then
// costs the system one fault. Where the system has large pages for any
// process (on Linux, transparent huge pages in the "madvise" mode), a block
// of kLargePageSize bytes or more starts at a multiple of kLargePageSize and
// is offered to them, one fault per large page, unless `pages` declines
// them; elsewhere, and where the system declines, it is made of ordinary
// pages. Null when size is 0 or the memory cannot be had. Release with
// ReleaseLargeBlock and the same size; the operator new replacements of a
// program do not see these blocks.
void* AllocateLargeBlock(std::size_t size, LargePages pages = LargePages::Offer) noexcept;

// Makes a block from AllocateLargeBlock of `size` bytes `newSize` bytes long
// (0 < size < newSize) without copying it, where the system can: in place,
// or by moving its pages to a new address (on Linux, where the system finds
// room: a moved block need not start on a large page; a block that reaches
// kLargePageSize is offered to large pages as AllocateLargeBlock offers one of
// that size, unless `pages` declines them). Returns its address, and its
// size is then newSize; null where the system cannot (always on Windows),
// and the block is then as it was.
void* ResizeLargeBlock(void* block, std::size_t size, std::size_t newSize,
                       LargePages pages = LargePages::Offer) noexcept;

// Tells the system that the contents of a block from AllocateLargeBlock of
// `size` bytes are no longer needed, while the block stays its caller's: the
// system may take its pages back when it runs short of memory (a page it took
// reads as zeros when next touched); until then they stay in place, and
// writing to them needs neither a fault nor their zeroing. False where the
// system offers no such thing (Windows), and the contents are then as they
// were.
bool DiscardLargeBlockContents(void* block, std::size_t size) noexcept;

// Makes the pages of [at, at + size), within a block from AllocateLargeBlock,
// ready to be written in one call, ahead of their first touch, which then
// needs no fault (on Linux from 5.14 on); elsewhere, and where the system
// declines, they fault in at their first touch as before.
void PrepareLargeBlockPages(void* at, std::size_t size) noexcept;

// Releases a block from AllocateLargeBlock of that size; null is ignored.
void ReleaseLargeBlock(void* block, std::size_t size) noexcept;

}  // namespace zu::common::platform
