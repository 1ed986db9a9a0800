// The short examples of the API reference's front page, as a program that
// runs them: each part between a pair of "//! [name]" lines is shown there
// (Doxygen's \snippet). Exits 0 when every example did what it shows.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "internal/zu/common/IInputArchive.h"
#include "internal/zu/common/IOutputArchive.h"
#include "zu/common/api/ZuCommon.h"

using namespace zu::common;

namespace {

bool CreateAVariant() {
    //! [create a Variant]
    InterfacePtr<abi::IVariant> gain = CreateCommonObject<abi::IVariant>();
    if (!gain) return false;  // the library could not make one (out of memory)
    CHECK_STATUS(gain->SetFloat(0.5f));
    float value = 0.0f;
    CHECK_STATUS(gain->GetFloat(&value));  // value == 0.5f
    std::int64_t type = TYPE_VOID;
    CHECK_STATUS(gain->GetType(&type));  // type == TYPE_FLOAT
    //! [create a Variant]
    return value == 0.5f && type == TYPE_FLOAT;
}

bool SaveAndReadADocument(const std::string& path) {
    InterfacePtr<abi::IVariant> gain = CreateCommonObject<abi::IVariant>();
    if (!gain) return false;
    CHECK_STATUS(gain->SetFloat(0.5f));
    //! [save and read a document]
    // Write: a new document with its header, one value under "Gain", saved.
    auto outputs = CreateCommonObject<abi::IOutputArchiveFactory>();
    InterfacePtr<abi::IOutputArchive> output;
    CHECK_STATUS(outputs->CreateArchive(1, "1.0", 3, "my host", 7, output.Put()));
    output.AddVariant("Gain", gain.Get());
    CHECK_STATUS(output->Close());
    CHECK_STATUS(output->SaveToFile(path.data(), path.size()));

    // Read: the factory answers STATUS_OK for any file; IsValid tells.
    auto inputs = CreateCommonObject<abi::IInputArchiveFactory>();
    InterfacePtr<abi::IInputArchive> input;
    CHECK_STATUS(inputs->CreateFromFile(path.data(), path.size(), 0, input.Put()));
    bool valid = false;
    CHECK_STATUS(input->IsValid(&valid));
    InterfacePtr<abi::IVariant> restored = CreateCommonObject<abi::IVariant>();
    if (valid) input.GetVariant("Gain", restored.Get());  // raises Exception on failure
    //! [save and read a document]
    float value = 0.0f;
    return valid && restored->GetFloat(&value) == STATUS_OK && value == 0.5f;
}

bool HandleAFailedStatus() {
    InterfacePtr<abi::IVariant> gain = CreateCommonObject<abi::IVariant>();
    if (!gain) return false;
    CHECK_STATUS(gain->SetFloat(0.5f));
    //! [handle a failed status]
    // Interfaces return a Status: a FLOAT is not read as INT32.
    std::int32_t number = 0;
    const Status status = gain->GetInt32(&number);
    if (status != STATUS_OK)
        std::printf("GetInt32: %s\n", StatusToString(status));  // STATUS_INVALID_OPERATION

    // CHECK_STATUS and the archive wrappers raise Exception instead.
    try {
        CHECK_STATUS(gain->GetInt32(&number));
    } catch (const Exception& error) {
        std::printf("%s failed: %s at %s:%llu\n", error.what(), StatusToString(error.GetStatus()),
                    error.GetFile().c_str(), static_cast<unsigned long long>(error.GetLine()));
    }
    //! [handle a failed status]
    return status == STATUS_INVALID_OPERATION;
}

}  // namespace

int main() {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("zucommon-snippet-" + std::to_string(std::random_device()()) + ".json"))
            .string();
    bool passed = false;
    try {
        passed = CreateAVariant() && SaveAndReadADocument(path) && HandleAFailedStatus();
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s failed: %s\n", error.what(), StatusToString(error.GetStatus()));
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::printf("%s\n", passed ? "every example did what it shows" : "an example failed");
    return passed ? 0 : 1;
}
