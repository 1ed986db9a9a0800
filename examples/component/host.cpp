// A host of the exposure filter component: loads the component's library at
// run time, creates a filter through the component's factory, lists and sets
// its parameters, commits them, saves the filter in a document and reads it
// back with the component's factory registered on the input archive.
// Usage: exposure_filter_host COMPONENT_LIBRARY [DOCUMENT] (the document is kept
// when named; otherwise it goes to a temporary file, removed afterwards)
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "IExposureFilter.h"
#include "internal/zu/common/IInputArchive.h"
#include "internal/zu/common/IOutputArchive.h"
#include "zu/common/api/CommitReadValues.h"
#include "zu/common/api/ComponentLibrary.h"
#include "zu/common/api/VariantValues.h"
#include "zu/common/api/ZuCommon.h"

using namespace zu::common;
using namespace zu::common::abi;
using example::IExposureFilter;

namespace {

// Raises with the check's text when a condition of the run does not hold.
void Expect(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(std::string("unexpected: ") + what);
}

// A new, empty value container.
InterfacePtr<IVariant> NewValue() {
    InterfacePtr<IVariant> value = CreateCommonObject<IVariant>();
    Expect(static_cast<bool>(value), "the library makes a variant");
    return value;
}

// The current value of a parameter, as T.
template <class T>
std::optional<T> CurrentValue(IParameterCollection* filter, std::string_view name) {
    IParameter* parameter = nullptr;
    CHECK_STATUS(filter->FindParameter(name.data(), name.size(), &parameter));
    InterfacePtr<IVariant> value = NewValue();
    CHECK_STATUS(parameter->GetValue(value.Get()));
    return VariantValue<T>(value.Get());
}

// Sets a parameter's current value; the filter keeps it pending.
void Set(IParameterCollection* filter, std::string_view name, IVariant* value) {
    IParameter* parameter = nullptr;
    CHECK_STATUS(filter->FindParameter(name.data(), name.size(), &parameter));
    CHECK_STATUS(parameter->SetValue(value));
}

// Lists the parameters, then commits each through its IParameterExt.
void ListAndCommit(IParameterCollection* filter, bool commit) {
    std::uint64_t count = 0;
    CHECK_STATUS(filter->GetParameterCount(&count));
    for (std::uint64_t i = 0; i < count; ++i) {
        IParameter* parameter = nullptr;
        CHECK_STATUS(filter->GetParameter(i, &parameter));
        const char* name = nullptr;
        std::uint64_t length = 0;
        DataType type = TYPE_VOID, sourceType = TYPE_VOID;
        CHECK_STATUS(parameter->GetName(&name, &length));
        CHECK_STATUS(parameter->GetDataType(&type, &sourceType));
        bool modified = false;
        CHECK_STATUS(parameter->IsModified(&modified));
        std::printf("  %.*s: %s%s%s\n", static_cast<int>(length), name, DataTypeToString(type),
                    sourceType == TYPE_INTERFACE ? ", or a value source" : "",
                    modified ? " (changed, not committed)" : "");
        if (commit) {
            void* raw = nullptr;
            CHECK_STATUS(parameter->QueryInterface(&IParameterExt::IID, &raw));
            auto* extension = static_cast<IParameterExt*>(raw);
            const Status status = extension->Commit();
            extension->Release();
            CHECK_STATUS(status);
        }
    }
}

void Run(ComponentLibrary& library, const std::string& path) {
    InterfacePtr<IObjectFactory> factory = library.CreateFactory();
    if (!factory) throw std::runtime_error(library.Error());

    // Created by class name and class id, as a document names it.
    InterfacePtr<IInterface> object;
    CHECK_STATUS(factory->CreateObject(example::kExposureFilterClassName.data(),
                                       example::kExposureFilterClassName.size(),
                                       &IExposureFilter::IID, object.Put()));
    InterfacePtr<IExposureFilter> filter = object.As<IExposureFilter>();

    InterfacePtr<IImageBuffer> mask = CreateCommonObject<IImageBuffer>();
    Expect(static_cast<bool>(mask), "the library makes an image buffer");
    CHECK_STATUS(mask->Allocate(8, 8, 1, TYPE_BYTE));

    Set(filter.Get(), "Gain", MakeVariant(2.5f).Get());
    Set(filter.Get(), "Passes", MakeVariant(3).Get());
    Set(filter.Get(), "Label", MakeVariant("night").Get());
    Set(filter.Get(), "Opacity", MakeVariant(mask.Get()).Get());
    // Values outside the declared limits are refused, the parameter unchanged.
    IParameter* gainParameter = nullptr;
    CHECK_STATUS(filter->FindParameter("Gain", 4, &gainParameter));
    Expect(gainParameter->SetValue(MakeVariant(9.0f).Get()) == STATUS_INVALID_ARGUMENT,
           "a gain above 8 is refused");
    Expect(CurrentValue<float>(filter.Get(), "Gain") == 2.5f, "a refused gain changes nothing");

    std::printf("parameters of %s, set:\n", example::kExposureFilterClassName.data());
    std::uint64_t pending = 0;
    float gain = 0;
    CHECK_STATUS(filter->GetPendingChangeCount(&pending));
    CHECK_STATUS(filter->GetEffectiveGain(&gain));
    Expect(pending == 4 && gain == 1.0f, "changes wait for their commit");
    ListAndCommit(filter.Get(), true);
    CHECK_STATUS(filter->GetPendingChangeCount(&pending));
    CHECK_STATUS(filter->GetEffectiveGain(&gain));
    Expect(pending == 0 && gain == 2.5f, "committed changes take effect");
    std::printf("committed: gain %g in effect\n", gain);

    // The filter saved as an interface value.
    InterfacePtr<IOutputArchive> output;
    CHECK_STATUS(CreateCommonObject<IOutputArchiveFactory>()->CreateArchive(
        1, "1.0", 3, "exposure filter", 15, output.Put()));
    output.AddVariant("Filter", MakeVariant(filter.Get()).Get());
    CHECK_STATUS(output->Close());
    CHECK_STATUS(output->SaveToFile(path.data(), path.size()));

    // Read back: the archive asks the component's factory for the filter,
    // and the library's creation function for the image buffer.
    InterfacePtr<IInputArchive> input;
    CHECK_STATUS(CreateCommonObject<IInputArchiveFactory>()->CreateFromFile(
        path.data(), path.size(), 0, input.Put()));
    bool valid = false;
    CHECK_STATUS(input->IsValid(&valid));
    Expect(valid, "the saved document loads");
    InterfacePtr<IVariant> unknown = NewValue();
    Expect(input->GetVariant("Filter", 6, unknown.Get()) != STATUS_OK,
           "without the component's factory the filter does not read back");
    CHECK_STATUS(input->AddObjectFactory(factory.Get()));
    InterfacePtr<IVariant> restored = NewValue();
    input.GetVariant("Filter", restored.Get());
    const auto restoredObject = VariantValue<InterfacePtr<IInterface>>(restored.Get());
    Expect(restoredObject.has_value(), "the document holds an object");
    InterfacePtr<IExposureFilter> copy = restoredObject->As<IExposureFilter>();
    Expect(copy != filter, "reading makes a new filter");

    std::printf("parameters read back:\n");
    ListAndCommit(copy.Get(), false);
    Expect(CurrentValue<float>(copy.Get(), "Gain") == 2.5f, "Gain reads back");
    Expect(CurrentValue<std::int32_t>(copy.Get(), "Passes") == 3, "Passes reads back");
    Expect(CurrentValue<std::string>(copy.Get(), "Label") == "night", "Label reads back");
    const auto opacity = CurrentValue<InterfacePtr<IInterface>>(copy.Get(), "Opacity");
    Expect(opacity.has_value(), "Opacity holds an object");
    InterfacePtr<IImageBuffer> restoredMask = opacity->TryAs<IImageBuffer>();
    Expect(restoredMask && restoredMask != mask, "Opacity reads back as a new image buffer");
    bool allocated = true;
    CHECK_STATUS(restoredMask->IsAllocated(&allocated));
    Expect(!allocated, "pixels are not part of a document");
    // What was read takes effect once committed.
    CHECK_STATUS(CommitReadValues(copy.Get()));
    CHECK_STATUS(copy->GetEffectiveGain(&gain));
    Expect(gain == 2.5f, "the committed read gain is in effect");
    std::printf("every value read back and committed\n");
}

// Saves into a temporary file, removed afterwards, or into documentPath,
// which is kept, when one is given.
int Main(const std::string& libraryPath, const std::string& documentPath) {
    const bool keep = !documentPath.empty();
    const std::string path =
        keep ? documentPath
             : (std::filesystem::temp_directory_path() /
                ("exposure-filter-" + std::to_string(std::random_device()()) + ".json"))
                   .string();
    int result = 1;
    // The library outlives every object it made: they are all gone when Run
    // returns.
    ComponentLibrary library(libraryPath);
    if (!library.IsLoaded()) {
        std::fprintf(stderr, "%s\n", library.Error().c_str());
        return 2;
    }
    try {
        Run(library, path);
        result = 0;
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s failed with %s at %s:%llu\n", error.what(),
                     StatusToString(error.GetStatus()), error.GetFile().c_str(),
                     static_cast<unsigned long long>(error.GetLine()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    std::error_code ignored;
    if (!keep) std::filesystem::remove(path, ignored);
    return result;
}

}  // namespace

#if defined(_WIN32)
// wmain receives the path as UTF-16, whatever the system's code page.
int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: exposure_filter_host COMPONENT_LIBRARY [DOCUMENT]\n");
        return 2;
    }
    return Main(Utf16ToUtf8(argv[1]), argc == 3 ? Utf16ToUtf8(argv[2]) : std::string());
}
#else
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: exposure_filter_host COMPONENT_LIBRARY [DOCUMENT]\n");
        return 2;
    }
    return Main(argv[1], argc == 3 ? argv[2] : std::string());
}
#endif
