/*
 * Holds what the tools need around the library: text for identifiers and statuses, turning failed
 * calls into exceptions, and the process-wide store of loaded components. LoadComponentFactories
 * fills that store and ComponentFactories reads it, so factories show up only after loading.
 */
#include "Library.h"

#include <stdexcept>

#include "CommandLine.h"
#include "zu/common/api/ComponentLibrary.h"

namespace zucommon {

std::string UuidText(const std::uint8_t* bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Reads exactly 16 bytes, high half first, so 0x1e gives "1e". The dashes go before bytes 4,
    // 6, 8 and 10.
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xf];
    }
    return text;
}

std::string_view StatusName(zu::common::Status status) {
    return zu::common::StatusToString(status);
}

void Check(zu::common::Status status, std::string_view operation) {
    if (status != zu::common::STATUS_OK)
        throw std::runtime_error(std::string(operation) + " failed with " +
                                 std::string(StatusName(status)));
}

namespace {

// The loaded components. The libraries are declared first, so that they are
// unloaded only after the factories, whose code they hold, are gone.
struct Components {
    std::vector<zu::common::ComponentLibrary> libraries;
    std::vector<InterfacePtr<zu::common::abi::IObjectFactory>> factories;
};

Components& LoadedComponents() {
    // Built on the first call and kept until the program exits.
    static Components components;
    return components;
}

}  // namespace

void LoadComponentFactories(const std::vector<std::string>& libraries) {
    Components& components = LoadedComponents();
    // Each pass appends one library and its factory, so equal indexes belong together. When a path
    // fails, the components before it stay loaded.
    for (const std::string& path : libraries) {
        zu::common::ComponentLibrary library(path);
        InterfacePtr<zu::common::abi::IObjectFactory> factory = library.CreateFactory();
        if (!factory) throw InputError("--factory " + path + ": " + library.Error());
        components.libraries.push_back(std::move(library));
        components.factories.push_back(std::move(factory));
    }
}

const std::vector<InterfacePtr<zu::common::abi::IObjectFactory>>& ComponentFactories() {
    return LoadedComponents().factories;
}

}  // namespace zucommon
