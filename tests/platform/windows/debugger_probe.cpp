// A child process for the debugger query's test. Exits with 1 when both the
// platform layer's query and the exported function see a debugger attached,
// 0 when neither does, and 3 when they disagree.
#include "platform/Platform.h"
#include "zu/common/api/Debugger.h"

int main() {
    const bool platformSees = zu::common::platform::IsDebuggerPresent();
    const bool exportedSees = zu::common::debug::IsDebuggerAttached();
    if (platformSees != exportedSees) return 3;
    return platformSees ? 1 : 0;
}
