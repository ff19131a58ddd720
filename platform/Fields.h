#pragma once
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/Ref.h"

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
