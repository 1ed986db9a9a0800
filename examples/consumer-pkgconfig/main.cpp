// A client built with the flags pkg-config gives for zucommon: it links the
// library, asks its entry points for the version and calls one of its
// exported functions.
#include <cstdio>
#include <cstring>

#include "zu/common/api/ZuCommon.h"

int main() {
    std::int32_t major = 0, minor = 0, patch = 0, build = 0;
    ZuSdkGetVersion1_5d(&major, &minor, &patch, &build);
    std::printf("linked ZuCommon %s (%s)\n", ZuSdkVersionString1_5d(),
                ZUSDK_CONFIGURATION_NAME_1_5d);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%d.%d.%d.%d", major, minor, patch, build);
    if (std::strcmp(expected, ZuSdkVersionString1_5d()) != 0) return 1;

    zu::common::Uuid id;
    zu::common::GenerateUuidV6(id);
    const unsigned version = id.data()[6] >> 4;
    std::printf("new identifier of version %u\n", version);
    return version == 6 ? 0 : 1;
}
