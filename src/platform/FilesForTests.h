#pragma once

// What the tests of file replacement switch to reach each of its ways on any
// file system.

#include <atomic>

namespace zu::common::platform {

// Whether a save may write its new file unnamed (Linux's O_TMPFILE) where the
// file system allows it; true but in tests of the named way.
extern std::atomic<bool> g_unnamedNewFiles;

}  // namespace zu::common::platform
