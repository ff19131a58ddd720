#pragma once
#include <cstddef>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/Ref.h"

/// A word the content names a value of a choice by (an enum, or a number with named values).
struct FieldWord {
  const char* word;
  int value;
};

/// One configured field of a component class C: its content key, the member, and for numbers
/// the range the loader holds it to. The default is the member's own initializer, except for a
/// sound or a picture of the content library, whose default is the name it is loaded by.
template <typename C, typename M>
struct Field {
  using Owner = C;
  using Member = M;
  const char* key;
  M C::*member;
  bool ranged = false;
  double min = 0;
  double max = 0;
  const char* asset = nullptr;
  /// The loader sets the field through this (a setter that keeps the class's state in step)
  /// instead of writing the member.
  void (*set)(C&, const M&) = nullptr;
  /// The words of a choice, fixed, or chosen by the fields loaded before it.
  std::span<const FieldWord> words{};
  std::span<const FieldWord> (*wordsOf)(const C&) = nullptr;
  constexpr Field Range(double lo, double hi) const {
    Field f = *this;
    f.ranged = true;
    f.min = lo;
    f.max = hi;
    return f;
  }
  /// The content library's sound or picture loaded when the content names none.
  constexpr Field Asset(const char* name) const {
    Field f = *this;
    f.asset = name;
    return f;
  }
  /// Loaded through C's setter, `.Set<&C::SetAlpha>()`; the member is what is inspected and copied.
  template <auto Setter>
  constexpr Field Set() const {
    Field f = *this;
    f.set = [](C& c, const M& v) { (c.*Setter)(v); };
    return f;
  }
  /// The value is named by a word of `table` in content (an unknown word keeps the value).
  constexpr Field Words(std::span<const FieldWord> table) const {
    Field f = *this;
    f.words = table;
    return f;
  }
  /// The words depend on fields listed before this one (an image's fill origin on its method).
  constexpr Field Words(std::span<const FieldWord> (*of)(const C&)) const {
    Field f = *this;
    f.wordsOf = of;
    return f;
  }
  /// The words of this field for `c`.
  constexpr std::span<const FieldWord> WordsFor(const C& c) const { return wordsOf ? wordsOf(c) : words; }
};

/// A component's field table, declared next to its members:
///
///   static constexpr auto Fields() {
///     return FieldTable<Glow>(FieldOf("radius", &Glow::Radius).Range(0, 4), FieldOf("ring", &Glow::Ring));
///   }
///
/// The content loader, the deep copy and the inspection all walk it (the base class's table
/// first, see ComponentOf).
template <typename C, typename... F>
struct FieldTableOf {
  using Owner = C;
  std::tuple<F...> fields;
};

template <typename C, typename... M>
constexpr FieldTableOf<C, Field<C, M>...> FieldTable(Field<C, M>... fields) {
  return {std::tuple<Field<C, M>...>(fields...)};
}

template <typename C, typename M>
constexpr Field<C, M> FieldOf(const char* key, M C::*member) {
  return {key, member};
}

template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {};
template <typename T>
struct IsRefList : std::false_type {};
template <typename T>
struct IsRefList<std::vector<Ref<T>>> : std::true_type {};

namespace FieldsDetail {
template <typename C, typename = void>
struct HasOwn : std::false_type {};
template <typename C>
struct HasOwn<C, std::void_t<decltype(C::Fields())>>
    : std::bool_constant<std::is_same_v<typename decltype(C::Fields())::Owner, C>> {};
template <typename C, typename = void>
struct BaseOf {
  using type = void;
};
template <typename C>
struct BaseOf<C, std::void_t<typename C::FieldBase>> {
  using type = typename C::FieldBase;
};
}  // namespace FieldsDetail

/// True when C itself declares a field table (an inherited one does not count).
template <typename C>
inline constexpr bool HasOwnFields = FieldsDetail::HasOwn<C>::value;

/// Calls visit(field, member) for every field of C's table and its bases' tables, base first.
/// `object` may be C or const C.
template <typename C, typename Object, typename Visit>
void ForEachField(Object& object, Visit&& visit) {
  using Base = typename FieldsDetail::BaseOf<C>::type;
  if constexpr (!std::is_void_v<Base> && !std::is_same_v<Base, C>) ForEachField<Base>(object, visit);
  if constexpr (HasOwnFields<C>) {
    constexpr auto table = C::Fields();
    std::apply([&](const auto&... f) { (visit(f, object.*(f.member)), ...); }, table.fields);
  }
}

/// True when C or one of its bases has a field table.
template <typename C>
constexpr bool HasFields() {
  using Base = typename FieldsDetail::BaseOf<C>::type;
  if constexpr (HasOwnFields<C>)
    return true;
  else if constexpr (!std::is_void_v<Base> && !std::is_same_v<Base, C>)
    return HasFields<Base>();
  else
    return false;
}

/// Two instances' fields side by side: visit(field, from, to).
template <typename C, typename Visit>
void ForEachFieldPair(const C& from, C& to, Visit&& visit) {
  using Base = typename FieldsDetail::BaseOf<C>::type;
  if constexpr (!std::is_void_v<Base> && !std::is_same_v<Base, C>)
    ForEachFieldPair<Base>(static_cast<const Base&>(from), static_cast<Base&>(to), visit);
  if constexpr (HasOwnFields<C>) {
    constexpr auto table = C::Fields();
    std::apply([&](const auto&... f) { (visit(f, from.*(f.member), to.*(f.member)), ...); }, table.fields);
  }
}

/// Points every reference field of `copy` (of C's table and its bases') at what the same field of
/// `original` refers to, remapped into the copy.
template <typename C>
void RemapRefFields(const C& original, C& copy, const RefRemap& map) {
  ForEachFieldPair<C>(original, copy, [&](const auto&, const auto& from, auto& to) {
    using M = std::decay_t<decltype(to)>;
    if constexpr (IsRef<M>::value) {
      to.RemapFrom(from, map);
    } else if constexpr (IsRefList<M>::value) {
      for (std::size_t i = 0; i < to.size() && i < from.size(); ++i) to[i].RemapFrom(from[i], map);
    }
  });
}
