#pragma once

// Marks the few symbols that form the library's binary surface. Everything
// else is hidden, so a symbol leaks out only by being tagged here.
#if defined(_WIN32)
#if defined(ZU_COMMON_BUILDING)
#define ZU_COMMON_EXPORT __declspec(dllexport)
#elif defined(ZU_COMMON_STATIC)
#define ZU_COMMON_EXPORT
#else
#define ZU_COMMON_EXPORT __declspec(dllimport)
#endif
#else
#define ZU_COMMON_EXPORT __attribute__((visibility("default")))
#endif
