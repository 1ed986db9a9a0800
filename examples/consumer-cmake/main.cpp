// A host application built against the installed ZuCommon::ZuCommon package:
// it keeps a setting in a Variant, saves it in a document, reads the document
// back and gets the same value.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "internal/zu/common/IInputArchive.h"
#include "internal/zu/common/IOutputArchive.h"
#include "zu/common/api/ZuCommon.h"

using namespace zu::common;

// A new object of the library that answers T.
template <class T>
InterfacePtr<T> Make() {
    InterfacePtr<abi::IInterface> object;
    object.Attach(ZuCreateCommonObject1_5d(&T::IID));
    return InterfacePtr<T>(object.Query<T>());
}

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
        // The setting: a colour.
        InterfacePtr<abi::IVariant> background = Make<abi::IVariant>();
        const Color<float, 3> teal{{0.0f, 0.5f, 0.5f}};
        CHECK_STATUS(background->SetColor3Float(&teal));

        // Save it under a key of a new document.
        InterfacePtr<abi::IOutputArchive> output;
        CHECK_STATUS(Make<abi::IOutputArchiveFactory>()->CreateArchive(1, "1.0", 3, "host settings",
                                                                       13, output.Put()));
        output.AddVariant("Background", background.Get());
        CHECK_STATUS(output->Close());
        CHECK_STATUS(output->SaveToFile(path.data(), path.size()));

        // Read the document back into a new variant.
        InterfacePtr<abi::IInputArchive> input;
        CHECK_STATUS(Make<abi::IInputArchiveFactory>()->CreateFromFile(path.data(), path.size(), 0,
                                                                       input.Put()));
        bool valid = false;
        CHECK_STATUS(input->IsValid(&valid));
        if (!valid) throw std::runtime_error("the saved document does not load");
        InterfacePtr<abi::IVariant> restored = Make<abi::IVariant>();
        input.GetVariant("Background", restored.Get());
        Color<float, 3> colour;
        CHECK_STATUS(restored->GetColor3Float(&colour));

        if (!keep) std::filesystem::remove(path);
        std::printf("saved and read back Background = (%g, %g, %g) with ZuCommon %s\n", colour[0],
                    colour[1], colour[2], ZuSdkVersionString1_5d());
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
