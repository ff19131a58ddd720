#pragma once
#include <type_traits>
#include <utility>

/// Runtime state that a copy of its owner must not take over (the original's objects, say): a
/// copy starts as a fresh T, with T's own defaults, so the owner keeps the compiler's copy
/// constructor for everything else and no configured field can be left out of a copy. Used as T.
///
/// - A class T is the base: a NotCopied<std::vector<X>> is a vector, a NotCopied<Record> has the
///   record's members.
/// - A number, flag or pointer converts to and from T; it starts (in the original and in every
///   copy) at zero, false or null, or at the one integer given: NotCopied<int, -1>. It takes no
///   initializer, so that its start cannot differ between an original and a copy.
/// - Moving moves the state (the same object in another place); assigning one to another
///   assigns the value, as T's assignment does (owners are copied, never assigned).
/// - `auto x = member` makes a fresh copy too: read the value as T (`T x = member`).
template <typename T, auto... Fresh>
struct NotCopied : T {
  static_assert(sizeof...(Fresh) == 0, "a class starts as its own default");
  NotCopied() = default;
  NotCopied(const NotCopied&) : T() {}
  NotCopied(NotCopied&&) = default;
  NotCopied& operator=(const NotCopied& o) {
    T::operator=(o);
    return *this;
  }
  NotCopied& operator=(NotCopied&&) = default;
  using T::operator=;
};

template <typename T, auto... Fresh>
requires std::is_scalar_v<T>
struct NotCopied<T, Fresh...> {
  static_assert(sizeof...(Fresh) <= 1, "one start value");
  NotCopied() = default;
  NotCopied(const NotCopied&) {}
  NotCopied(NotCopied&&) = default;
  NotCopied& operator=(const NotCopied&) = default;
  NotCopied& operator=(NotCopied&&) = default;
  NotCopied& operator=(T value) {
    _value = value;
    return *this;
  }
  operator T&() { return _value; }              // NOLINT: used as T
  operator const T&() const { return _value; }  // NOLINT: used as T
  T operator->() const requires std::is_pointer_v<T> { return _value; }

 private:
  T _value{static_cast<T>(Fresh)...};
};
