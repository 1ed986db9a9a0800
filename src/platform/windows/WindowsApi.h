#pragma once

// The Windows declarations the platform layer needs, without the macros
// (min, max) and the rarely used parts that the full header brings.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
