/*
 * Detects an attached tracer from its process id in /proc/self/status; an unreadable file, a
 * missing field or an id of 0 counts as none.
 */
#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zu::common::platform {

bool IsDebuggerPresent() noexcept {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return false;
    }
    static constexpr char kTracerField[] = "TracerPid:";
    bool traced = false;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The length leaves out the terminating zero, so strtol starts right after the colon and
        // skips the blanks itself.
        if (std::strncmp(line, kTracerField, sizeof kTracerField - 1) == 0) {
            traced = std::strtol(line + sizeof kTracerField - 1, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return traced;
}

}  // namespace zu::common::platform
