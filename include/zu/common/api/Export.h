#pragma once

/// \file
/// Marks the few symbols that form the library's binary surface. Everything
/// else is hidden, so a symbol leaks out only by being tagged here.

/// \def ZU_COMMON_EXPORT
/// Tags a declaration of the library's binary surface: exported by the
/// library's own build (ZU_COMMON_BUILDING), imported by its clients on
/// Windows (nothing with ZU_COMMON_STATIC), of default visibility elsewhere.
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
