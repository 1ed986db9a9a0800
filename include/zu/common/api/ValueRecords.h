#pragma once

/// \file
/// The value records Vector, Point, Normal, Color and Matrix: fixed-size
/// arrays of elements that values of the aggregate data types hold.

#include <array>
#include <cstddef>

namespace zu::common {

namespace detail {

template <class T, std::size_t N, std::size_t IdentityRows>
constexpr std::array<T, N> DefaultElements() noexcept {
    std::array<T, N> elements{};
    for (std::size_t row = 0; row < IdentityRows; ++row) elements[row * IdentityRows + row] = T(1);
    return elements;
}

/// The elements of a value record: exactly N elements in index order, nothing
/// else, so the record can be read and written through its address as T[N].
/// A record with IdentityRows > 0 defaults to that square identity matrix,
/// any other to zeros.
template <class Derived, class T, std::size_t N, std::size_t IdentityRows = 0>
struct RecordElements {
    std::array<T, N> elements = DefaultElements<T, N, IdentityRows>();

    using value_type = T;
    static constexpr std::size_t size() noexcept { return N; }
    constexpr T* data() noexcept { return elements.data(); }
    constexpr const T* data() const noexcept { return elements.data(); }
    constexpr T& operator[](std::size_t i) noexcept { return elements[i]; }
    constexpr const T& operator[](std::size_t i) const noexcept { return elements[i]; }

    friend constexpr bool operator==(const Derived& a, const Derived& b) noexcept {
        for (std::size_t i = 0; i < N; ++i)
            if (!(a.elements[i] == b.elements[i])) return false;
        return true;
    }
    friend constexpr bool operator!=(const Derived& a, const Derived& b) noexcept {
        return !(a == b);
    }
};

}  // namespace detail

/// A vector of N elements. Value records are built from their elements in
/// order (`Vector<float, 3>{1.f, 2.f, 3.f}`), are exactly those elements with
/// no padding, and offer `operator[]`, `data()`, a static `size()` (the
/// element count) and `==`; default-constructed they are all zeros, except
/// Matrix, which is the identity.
/// Threads: plain values; copies are independent, and reading one from
/// several threads at once is safe.
template <class T, std::size_t N>
struct Vector : detail::RecordElements<Vector<T, N>, T, N> {};

/// A point of N coordinates; a value record like Vector
/// (threads included).
template <class T, std::size_t N>
struct Point : detail::RecordElements<Point<T, N>, T, N> {};

/// A normal of three elements; a value record like Vector
/// (threads included).
template <class T>
struct Normal : detail::RecordElements<Normal<T>, T, 3> {};

/// A colour of N channels (3 or 4); a value record like Vector
/// (threads included).
template <class T, std::size_t N>
struct Color : detail::RecordElements<Color<T, N>, T, N> {};

/// An R by C matrix as one flat sequence of R * C elements; a value record
/// like Vector (threads included), default-constructed the identity.
template <class T, std::size_t R, std::size_t C>
struct Matrix : detail::RecordElements<Matrix<T, R, C>, T, R * C, (R == C ? R : 0)> {};

}  // namespace zu::common
