// A client built against the ZuCommon::ZuCommon package target. The package's
// version must be the one the linked library reports.
#include <cstdio>
#include <string>

#include "zu/common/api/ZuCommon.h"

int main() {
    const std::string library = ZuSdkVersionString1_5d();
    std::printf("package ZuCommon %s, library %s\n", ZU_PACKAGE_VERSION, library.c_str());
    return library.rfind(std::string(ZU_PACKAGE_VERSION) + ".", 0) == 0 ? 0 : 1;
}
