#pragma once
// Union and intersection of enumerations whose enumerators are single bits
// (and named unions of them), as the cache flags of the wave models and the
// kinematics are. An enumeration takes part by declaring, beside it,
//   friend constexpr bool enable_bit_flags(E) { return true; }
// (or a free function of that signature), which argument-dependent lookup
// finds.

#include <concepts>
#include <type_traits>

template <class E>
concept bit_flags = std::is_enum_v<E> && requires(E e) {
  { enable_bit_flags(e) } -> std::same_as<bool>;
};

template <bit_flags E>
constexpr E operator|(E a, E b) {
  using bits = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<bits>(a) | static_cast<bits>(b));
}

template <bit_flags E>
constexpr E operator&(E a, E b) {
  using bits = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<bits>(a) & static_cast<bits>(b));
}
