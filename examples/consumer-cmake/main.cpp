// A host application built against the installed ZuCommon::ZuCommon package:
// it keeps a setting in a Variant, saves it in a document, reads the document
// back and gets the same value.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <random>
#include <stdexcept>
#include <string>

#include "internal/zu/common/IInputArchive.h"
#include "internal/zu/common/IOutputArchive.h"
#include "zu/common/api/ZuCommon.h"

using namespace zu::common;

// Saves into a temporary file, removed afterwards, or into the file given as
// the one argument, which is kept.
int main(int argc, char** argv) {
    const bool keep = argc > 1;
    const std::string path =
        keep ? std::string(argv[1])
             : (std::filesystem::temp_directory_path() /
                ("host-settings-" + std::to_string(std::random_device()()) + ".json"))
                   .string();
    try {
        // The library's objects; a holder is empty only when memory ran out.
        InterfacePtr<abi::IVariant> background = CreateCommonObject<abi::IVariant>();
        InterfacePtr<abi::IVariant> restored = CreateCommonObject<abi::IVariant>();
        auto outputs = CreateCommonObject<abi::IOutputArchiveFactory>();
        auto inputs = CreateCommonObject<abi::IInputArchiveFactory>();
        if (!background || !restored || !outputs || !inputs) throw std::bad_alloc();

        // The setting: a colour.
        const Color<float, 3> teal{{0.0f, 0.5f, 0.5f}};
        CHECK_STATUS(background->SetColor3Float(&teal));

        // Save it under a key of a new document.
        InterfacePtr<abi::IOutputArchive> output;
        CHECK_STATUS(outputs->CreateArchive(1, "1.0", 3, "host settings", 13, output.Put()));
        output.AddVariant("Background", background.Get());
        CHECK_STATUS(output->Close());
        CHECK_STATUS(output->SaveToFile(path.data(), path.size()));

        // Read the document back into the other variant; a document that
        // does not load says why through the archive's diagnostics.
        InterfacePtr<abi::IInputArchive> input;
        CHECK_STATUS(inputs->CreateFromFile(path.data(), path.size(), 0, input.Put()));
        bool valid = false;
        CHECK_STATUS(input->IsValid(&valid));
        if (!valid) {
            const char* why = "";
            std::uint64_t length = 0;
            if (auto diagnostics = input.TryAs<abi::IInputArchiveDiagnostics>())
                CHECK_STATUS(diagnostics->GetProblemMessage(&why, &length));
            throw std::runtime_error(path + " does not load: " + std::string(why, length));
        }
        input.GetVariant("Background", restored.Get());
        Color<float, 3> colour;
        CHECK_STATUS(restored->GetColor3Float(&colour));  // colour == teal

        if (!keep) std::filesystem::remove(path);
        std::printf("saved and read back Background = (%g, %g, %g) with ZuCommon %s\n", colour[0],
                    colour[1], colour[2], ZU_VERSIONED(ZuSdkVersionString)());
        return colour == teal ? 0 : 1;
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s failed with status %d at %s:%llu\n", error.what(),
                     error.GetStatus(), error.GetFile().c_str(),
                     static_cast<unsigned long long>(error.GetLine()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    if (!keep) std::filesystem::remove(path);
    return 1;
}
