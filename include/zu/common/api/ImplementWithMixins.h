#pragma once

/// \file
/// ImplementWithMixins and InterfaceList: stacking mixins over an interface list.
///
///     class Settings final
///         : public ImplementWithMixins<Settings, detail::InterfaceList<ISettings, ISerializable>,
///                                      ParameterCollectionImpl> {
///     public:
///         static constexpr std::string_view ClassName = "example::Settings";
///     };
///
/// ParameterCollectionBase and ValueSourceBase fix the lists of the common shapes.

#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common {

namespace detail {

/// Carries an interface list through mixin templates.
template <class... I>
struct InterfaceList {};

inline namespace ZU_INLINE_NAMESPACE {

/// The bottom of a mixin stack.
template <class Impl, class List>
class BaseImplementInterface;

template <class Impl, class... I>
class BaseImplementInterface<Impl, InterfaceList<I...>> : public ImplementInterface<Impl, I...> {
protected:
    BaseImplementInterface() noexcept = default;
};

}  // namespace ZU_INLINE_NAMESPACE
}  // namespace detail

inline namespace ZU_INLINE_NAMESPACE {

/// Impl assembled from the mixin M stacked on the interface implementation:
/// M<Impl, List, Base> derives from Base, so mixins stack by deriving from one
/// another over the same Base.
/// Threads: as ImplementInterface: references from any thread, everything else one thread at a
/// time.
template <class Impl, class List, template <class, class, class> class M>
class ImplementWithMixins : public M<Impl, List, detail::BaseImplementInterface<Impl, List>> {
protected:
    ImplementWithMixins() = default;
};

}  // namespace ZU_INLINE_NAMESPACE

}  // namespace zu::common
