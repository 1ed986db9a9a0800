// A client built with the flags pkg-config gives for zucommon: it links the
// library, asks its entry points for the version and calls one of its
// exported functions.
#include <cstdio>
#include <cstring>

#include "zu/common/api/ZuCommon.h"

int main() {
    std::int32_t major = 0, minor = 0, patch = 0, build = 0;
    ZU_VERSIONED(ZuSdkGetVersion)(&major, &minor, &patch, &build);
    std::printf("linked ZuCommon %s (%s)\n", ZU_VERSIONED(ZuSdkVersionString)(),
                ZU_VERSIONED(ZUSDK_CONFIGURATION_NAME_));
    char expected[64];
    std::snprintf(expected, sizeof expected, "%d.%d.%d.%d", major, minor, patch, build);
    if (std::strcmp(expected, ZU_VERSIONED(ZuSdkVersionString)()) != 0) return 1;

    zu::common::Uuid id;
    zu::common::GenerateUuidV6(id);
    const unsigned version = id.data()[6] >> 4;
    std::printf("new identifier of version %u\n", version);
    return version == 6 ? 0 : 1;
}
