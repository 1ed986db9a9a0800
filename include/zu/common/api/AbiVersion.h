#pragma once

/// \file
/// The version of the binary interface, written once.
///
/// Every name that carries the version is made from ZU_ABI_VERSION: the C
/// entry points (ZuCreateCommonObject1_5d), the inline namespace of the
/// versioned declarations (v1_5d) and the namespace of implementation classes
/// (impl_1_5d). A new version of the interface is this one edit, plus the
/// tests that pin the exported names.
///
///     namespace zu::common::abi::ZU_IMPL_NAMESPACE {
///     class Variant;
///     }
///     extern "C" IInterface* ZU_VERSIONED(ZuCreateCommonObject)(const UUID* id);

/// The version suffix of the binary interface's names.
#define ZU_ABI_VERSION 1_5d

/// Pastes two tokens after expanding them.
#define ZU_ABI_CONCAT(a, b) ZU_ABI_CONCAT_EXPANDED(a, b)
/// Pastes two tokens as they are (the second step of ZU_ABI_CONCAT).
#define ZU_ABI_CONCAT_EXPANDED(a, b) a##b
/// The text of a token after expanding it.
#define ZU_ABI_STRING(a) ZU_ABI_STRING_EXPANDED(a)
/// The text of a token as it is (the second step of ZU_ABI_STRING).
#define ZU_ABI_STRING_EXPANDED(a) #a

/// name with the version suffix: ZU_VERSIONED(ZuCreateCommonObject) is
/// ZuCreateCommonObject1_5d.
#define ZU_VERSIONED(name) ZU_ABI_CONCAT(name, ZU_ABI_VERSION)

/// The inline namespace of the versioned declarations, v1_5d: part of their
/// mangled names, never named by code.
#define ZU_INLINE_NAMESPACE ZU_ABI_CONCAT(v, ZU_ABI_VERSION)

/// The namespace of implementation classes below zu::common::abi, impl_1_5d.
#define ZU_IMPL_NAMESPACE ZU_ABI_CONCAT(impl_, ZU_ABI_VERSION)
