// A host application's view of the library: load it at run time, find the
// entry points by name, create an object and use it through its interfaces.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/IVariant.h"

namespace {

// The platform's loader: LoadLibraryW and GetProcAddress on Windows, which
// take the path as UTF-16; dlopen and dlsym elsewhere.
#if defined(_WIN32)
using PathChar = wchar_t;
using LibraryHandle = HMODULE;
constexpr const PathChar* kDefaultLibrary = L"ZuCommon_1_5.dll";

LibraryHandle OpenLibrary(const PathChar* path) {
    LibraryHandle library = LoadLibraryW(path);
    if (library == nullptr)
        std::fprintf(stderr, "cannot load %ls: error %lu\n", path, GetLastError());
    return library;
}
void* FindSymbol(LibraryHandle library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}
void CloseLibrary(LibraryHandle library) { FreeLibrary(library); }
#else
using PathChar = char;
using LibraryHandle = void*;
constexpr const PathChar* kDefaultLibrary = "libZuCommon_1_5.so";

LibraryHandle OpenLibrary(const PathChar* path) {
    LibraryHandle library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return library;
}
void* FindSymbol(LibraryHandle library, const char* name) { return dlsym(library, name); }
void CloseLibrary(LibraryHandle library) { dlclose(library); }
#endif

using CreateFunction = zu::common::abi::IInterface* (*)(const zu::common::UUID*);
using VersionFunction = void (*)(std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*);
using VersionStringFunction = const char* (*)();

template <class F>
F Lookup(LibraryHandle library, const char* name) {
    void* symbol = FindSymbol(library, name);
    if (symbol == nullptr) std::fprintf(stderr, "missing entry point %s\n", name);
    return reinterpret_cast<F>(symbol);
}

// Loads the library at `path` and uses it; 0 when everything worked.
int Run(const PathChar* path) {
    LibraryHandle library = OpenLibrary(path);
    if (library == nullptr) return 2;

    auto create =
        Lookup<CreateFunction>(library, ZU_ABI_STRING(ZU_VERSIONED(ZuCreateCommonObject)));
    auto version = Lookup<VersionFunction>(library, ZU_ABI_STRING(ZU_VERSIONED(ZuSdkGetVersion)));
    auto versionString =
        Lookup<VersionStringFunction>(library, ZU_ABI_STRING(ZU_VERSIONED(ZuSdkVersionString)));
    auto configuration =
        Lookup<const char**>(library, ZU_ABI_STRING(ZU_VERSIONED(ZUSDK_CONFIGURATION_NAME_)));
    if (create == nullptr || version == nullptr || versionString == nullptr ||
        configuration == nullptr)
        return 1;

    std::int32_t major = 0, minor = 0, patch = 0, build = 0;
    version(&major, &minor, &patch, &build);
    std::printf("version %d.%d.%d.%d\n", major, minor, patch, build);
    std::printf("version string %s\n", versionString());
    std::printf("configuration %s\n", *configuration);

    // The two version reports must agree.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%d.%d.%d.%d", major, minor, patch, build);
    int result = std::string_view(expected) == versionString() ? 0 : 1;
    zu::common::abi::IInterface* object = create(&zu::common::abi::IVariant::IID);
    if (object == nullptr) {
        std::printf("the library made no Variant\n");
    } else {
        void* raw = nullptr;
        if (object->QueryInterface(&zu::common::abi::IVariant::IID, &raw) ==
            zu::common::STATUS_OK) {
            auto* variant = static_cast<zu::common::abi::IVariant*>(raw);
            std::int32_t value = 0;
            if (variant->SetInt32(42) == zu::common::STATUS_OK &&
                variant->GetInt32(&value) == zu::common::STATUS_OK)
                std::printf("variant round trip %d\n", value);
            else
                result = 1;
            variant->Release();
        } else {
            result = 1;
        }
        const char* name = nullptr;
        object->GetClassName(&name, nullptr);
        std::printf("created %s\n", name);
        object->Release();
    }
    CloseLibrary(library);
    return result;
}

}  // namespace

// The Windows entry point takes its arguments as UTF-16 (linked with -municode).
#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
    return Run(argc > 1 ? argv[1] : kDefaultLibrary);
}
