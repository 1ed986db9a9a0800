// A host that keeps using the library while its process exits: an object with
// static storage, built before the library's first use, works with variants
// and saves one from its destructor, and an exit handler registered before
// the first identifier makes one more.
//
//   zucommon_process_exit_probe <document path>
//
// Prints what each of them saw. Exit status 0 when everything worked; 2 when
// a call from the destructor failed, 3 when the exit handler got the nil
// identifier (each then leaves at once, with a line on standard error).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/common/api/ZuCommon.h"

namespace {

using namespace zu::common;
using abi::IVariant;

[[noreturn]] void Fail(int code, const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::fflush(stderr);
    std::_Exit(code);
}

void Require(bool holds, const char* what) {
    if (!holds) Fail(2, what);
}

std::string g_path;

// Values made in main, used again once main has returned.
struct HostValues {
    InterfacePtr<IVariant> text;
    InterfacePtr<IVariant> number;

    ~HostValues() {
        if (!text || !number) return;
        std::uint64_t count = 0;
        Require(text->GetElementCount(&count) == STATUS_OK && count == 3, "GetElementCount");
        Require(text->Clear() == STATUS_OK, "Clear");
        Require(text->SetString("exit", 4) == STATUS_OK, "SetString");
        Require(text->SetInt32(5) == STATUS_OK, "SetInt32");
        Require(text->CopyFrom(number.Get()) == STATUS_OK, "CopyFrom");
        // Copies after this thread gave back the blocks it kept for them.
        for (int i = 0; i < 3; ++i) {
            InterfacePtr<IVariant> copy;
            Require(text->MakeCopy(copy.Put()) == STATUS_OK, "MakeCopy");
            std::int32_t copied = 0;
            Require(copy->GetInt32(&copied) == STATUS_OK && copied == 12, "GetInt32 of a copy");
        }

        const auto outputs = CreateCommonObject<abi::IOutputArchiveFactory>();
        Require(static_cast<bool>(outputs), "output archive factory");
        InterfacePtr<abi::IOutputArchive> output;
        Require(outputs->CreateArchive(1, "1", 1, "Probe", 5, output.Put()) == STATUS_OK,
                "CreateArchive");
        Require(output->AddVariant("Value", 5, text.Get()) == STATUS_OK, "AddVariant");
        Require(output->Close() == STATUS_OK, "Close");
        Require(output->SaveToFile(g_path.data(), g_path.size()) == STATUS_OK, "SaveToFile");

        // Read back into a third value.
        const auto inputs = CreateCommonObject<abi::IInputArchiveFactory>();
        Require(static_cast<bool>(inputs), "input archive factory");
        InterfacePtr<abi::IInputArchive> input;
        Require(inputs->CreateFromFile(g_path.data(), g_path.size(), 0, input.Put()) == STATUS_OK,
                "CreateFromFile");
        const auto back = CreateCommonObject<IVariant>();
        Require(static_cast<bool>(back), "variant");
        Require(input->GetVariant("Value", 5, back.Get()) == STATUS_OK, "GetVariant");
        std::int32_t value = 0;
        Require(back->GetInt32(&value) == STATUS_OK, "GetInt32");
        std::printf("destructor read back %d\n", static_cast<int>(value));
        std::fflush(stdout);
    }
};

HostValues g_values;

void MakeIdentifierAtExit() {
    Uuid uuid;
    GenerateUuidV6(uuid);
    static const Uuid nil;
    if (std::memcmp(uuid.data(), nil.data(), Uuid::size()) == 0) Fail(3, "nil identifier");
    std::printf("exit handler made version %d\n", uuid.data()[6] >> 4);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zucommon_process_exit_probe <document path>\n");
        return 1;
    }
    g_path = argv[1];
    // Registered before the identifier generator exists, so it runs after
    // whatever the library tears down at exit.
    std::atexit(MakeIdentifierAtExit);
    Uuid first;
    GenerateUuidV6(first);

    g_values.text = CreateCommonObject<IVariant>();
    g_values.number = CreateCommonObject<IVariant>();
    if (!g_values.text || !g_values.number) return 1;
    if (g_values.text->SetString("abc", 3) != STATUS_OK) return 1;
    if (g_values.number->SetInt32(12) != STATUS_OK) return 1;
    // Copies made and let go: the thread keeps their blocks until the exit.
    for (int i = 0; i < 3; ++i) {
        InterfacePtr<IVariant> copy;
        if (g_values.text->MakeCopy(copy.Put()) != STATUS_OK) return 1;
    }
    std::printf("main done\n");
    std::fflush(stdout);
    return 0;
}
