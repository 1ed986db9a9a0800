#include <cstdio>
#include <string>

#include "CommandLine.h"
#include "Library.h"

namespace zucommon {
namespace {

// The seven groups that DeclareInterface takes, as C++ literals:
// "0x1ecf1c2e, 0x8f3a, 0x6b21, 0x9c, 0x4d, 0x1a2b, 0x3c4d5e6f".
std::string DeclarationText(const zu::common::Uuid& id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    static constexpr std::size_t kGroupEnds[] = {4, 6, 8, 9, 10, 12, 16};
    std::string text;
    std::size_t byte = 0;
    for (const std::size_t end : kGroupEnds) {
        if (!text.empty()) text += ", ";
        text += "0x";
        for (; byte < end; ++byte) {
            text += kDigits[id.data()[byte] >> 4];
            text += kDigits[id.data()[byte] & 0xf];
        }
    }
    return text;
}

}  // namespace

int RunUuid(Arguments& arguments) {
    const std::optional<std::string> countText = arguments.Value("--count");
    if (!arguments.Operands().empty()) throw UsageError("takes no operands");
    const bool declaration = arguments.Flag("--declaration");
    const std::uint64_t count = countText ? ParseCount(*countText, "-n") : 1;
    for (std::uint64_t i = 0; i < count; ++i) {
        zu::common::Uuid id;
        zu::common::GenerateUuidV6(id);
        // The nil identifier is the generator's sign that it could not start.
        if (id == zu::common::Uuid()) {
            std::fprintf(stderr, "zucommon uuid: the library could not generate an identifier\n");
            return EXIT_CHECK_FAILED;
        }
        std::printf("%s\n", (declaration ? DeclarationText(id) : UuidText(id.data())).c_str());
    }
    return EXIT_OK;
}

}  // namespace zucommon
