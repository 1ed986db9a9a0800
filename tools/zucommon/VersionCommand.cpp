/*
 * Prints the version numbers, version string and configuration name the library reports, then
 * checks the string against the numbers and returns EXIT_CHECK_FAILED when they differ.
 */
#include <cstdio>
#include <string>

#include "CommandLine.h"
#include "Library.h"

namespace zucommon {

int RunVersion(Arguments& arguments) {
    if (!arguments.Operands().empty()) throw UsageError("takes no arguments");
    std::int32_t major = 0, minor = 0, patch = 0, build = 0;
    ZU_VERSIONED(ZuSdkGetVersion)(&major, &minor, &patch, &build);
    const char* versionString = ZU_VERSIONED(ZuSdkVersionString)();
    std::printf("ZuCommon %d.%d.%d build %d\n", major, minor, patch, build);
    std::printf("version string: %s\n", versionString);
    std::printf("configuration:  %s\n", ZU_VERSIONED(ZUSDK_CONFIGURATION_NAME_));

    // The numbers and the string come from different entry points; a library
    // whose two reports disagree is broken.
    const std::string fromNumbers = std::to_string(major) + "." + std::to_string(minor) + "." +
                                    std::to_string(patch) + "." + std::to_string(build);
    if (fromNumbers != versionString) {
        std::fprintf(stderr, "zucommon version: the version string does not match %s\n",
                     fromNumbers.c_str());
        return EXIT_CHECK_FAILED;
    }
    return EXIT_OK;
}

}  // namespace zucommon
