// A host that loads the library at run time, lets a worker thread copy a
// Variant and make an identifier (the two uses that give a thread state of its
// own), and closes the library before the worker ends.
//
//   zucommon_unload_probe <library path>
//
// Prints "worker ended after the library was closed" and exits with 0 when
// the worker's end went well; 2 when the library could not be used.
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "zu/common/api/EntryPoints.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/Uuid.h"

namespace {

using namespace zu::common;
using CreateFunction = decltype(&ZU_VERSIONED(ZuCreateCommonObject));
using GenerateFunction = void (*)(Uuid&) noexcept;

#define ZU_PROBE_TEXT(name) #name
#define ZU_PROBE_NAME(version) ZU_PROBE_TEXT(version)
// The identifier function's symbol: its namespace, "v" and the version, is
// five characters long.
constexpr const char* kGenerateSymbol =
    "_ZN2zu6common5v" ZU_PROBE_NAME(ZU_ABI_VERSION) "14GenerateUuidV6ERNS0_4UuidE";

bool UseOnThisThread(CreateFunction create, GenerateFunction generate) {
    abi::IInterface* object = create(&abi::IVariant::IID);
    if (object == nullptr) return false;
    void* raw = nullptr;
    const bool isVariant = object->QueryInterface(&abi::IVariant::IID, &raw) == STATUS_OK;
    object->Release();
    if (!isVariant) return false;
    auto* variant = static_cast<abi::IVariant*>(raw);
    const char text[] = "a text long enough to own a block of the heap";
    bool used = variant->SetString(text, sizeof text - 1) == STATUS_OK;
    for (int i = 0; used && i < 3; ++i) {
        abi::IVariant* copy = nullptr;
        used = variant->MakeCopy(&copy) == STATUS_OK;
        if (copy != nullptr) copy->Release();
    }
    variant->Release();
    Uuid id{};
    generate(id);
    return used && id != Uuid{};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto create = reinterpret_cast<CreateFunction>(
        dlsym(library, ZU_PROBE_NAME(ZU_VERSIONED(ZuCreateCommonObject))));
    auto generate = reinterpret_cast<GenerateFunction>(dlsym(library, kGenerateSymbol));
    if (create == nullptr || generate == nullptr) {
        std::fprintf(stderr, "missing entry points\n");
        return 2;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool used = false;
    bool usedWell = false;
    bool closed = false;
    std::thread worker([&] {
        const bool well = UseOnThisThread(create, generate);
        std::unique_lock<std::mutex> lock(mutex);
        used = true;
        usedWell = well;
        changed.notify_all();
        // The thread ends, and lets go of what it keeps, only once the host
        // closed the library.
        changed.wait(lock, [&] { return closed; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return used; });
    }
    dlclose(library);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        changed.notify_all();
    }
    worker.join();
    if (!usedWell) return 2;
    std::printf("worker ended after the library was closed\n");
    return 0;
}
