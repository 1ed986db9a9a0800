#include "platform/Platform.h"
#include "platform/windows/WindowsApi.h"

#include <atomic>

namespace zu::common::platform {
namespace {

using FileTimeFunction = VOID(WINAPI*)(LPFILETIME);

// The kernel functions found so far; threads racing on the lookup store the
// same address.
std::atomic<FileTimeFunction> g_preciseClock{nullptr};
std::atomic<FileTimeFunction> g_coarseClock{nullptr};

template <std::atomic<FileTimeFunction>& Function>
std::uint64_t ReadFileTime() noexcept {
    FILETIME now{};
    Function.load(std::memory_order_relaxed)(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

FileTimeFunction LookUp(HMODULE kernel, const char* name) noexcept {
    // GetProcAddress answers with a generic function type; the named
    // function has the FILETIME signature.
    return reinterpret_cast<FileTimeFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

}  // namespace

SystemClockRoutine FindSystemClock() noexcept {
    // The precise clock exists from Windows 8 on; the module is never released.
    HMODULE kernel = LoadLibraryW(L"Kernel32.dll");
    if (kernel == nullptr) {
        return nullptr;
    }
    if (FileTimeFunction precise = LookUp(kernel, "GetSystemTimePreciseAsFileTime")) {
        g_preciseClock.store(precise, std::memory_order_relaxed);
        return &ReadFileTime<g_preciseClock>;
    }
    if (FileTimeFunction coarse = LookUp(kernel, "GetSystemTimeAsFileTime")) {
        g_coarseClock.store(coarse, std::memory_order_relaxed);
        return &ReadFileTime<g_coarseClock>;
    }
    return nullptr;
}

}  // namespace zu::common::platform
