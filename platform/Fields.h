#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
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
  const char* fallbackKey = nullptr;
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
  /// A missing key is read from `key` instead (the field's former name, or a key whose value
  /// stands in for this one's).
  constexpr Field Or(const char* key) const {
    Field f = *this;
    f.fallbackKey = key;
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

/// A content key that is no member of its own: a value of type V the loader reads once and
/// writes into several members (`"anchor"` puts both anchors at one point), or hands to a function
/// of the class (`"stretch"` fills the parent). The members it sets are what is copied and
/// inspected; the shorthand is read where it stands in the table, so the fields after it refine
/// what it set.
template <typename C, typename V, std::size_t N>
struct Shorthand {
  using Owner = C;
  using Value = V;
  const char* key;
  std::array<V C::*, N> members{};
  void (*apply)(C&, const V&) = nullptr;
};

/// A shorthand writing its value into every member listed: ShorthandOf("anchor", &R::anchorMin, &R::anchorMax).
template <typename C, typename V, typename... More>
constexpr Shorthand<C, V, 1 + sizeof...(More)> ShorthandOf(const char* key, V C::*first, More... more) {
  static_assert((std::is_same_v<More, V C::*> && ...), "a shorthand's members share one type");
  return {key, {first, more...}};
}

/// A shorthand handing its value to a function of the class:
/// ShorthandOf("stretch", +[](R& r, const bool& fill) { if (fill) r.Stretch(); }).
template <typename C, typename V>
constexpr Shorthand<C, V, 0> ShorthandOf(const char* key, void (*apply)(C&, const V&)) {
  return {key, {}, apply};
}

template <typename E>
struct IsShorthand : std::false_type {};
template <typename C, typename V, std::size_t N>
struct IsShorthand<Shorthand<C, V, N>> : std::true_type {};

/// A component's field table, declared next to its members:
///
///   static constexpr auto Fields() {
///     return FieldTable<Glow>(FieldOf("radius", &Glow::Radius).Range(0, 4), FieldOf("ring", &Glow::Ring));
///   }
///
/// The content loader, the deep copy and the inspection all walk it (the base class's table
/// first, see ComponentOf). Its entries are fields (FieldOf) and shorthands (ShorthandOf).
template <typename C, typename... E>
struct FieldTableOf {
  using Owner = C;
  std::tuple<E...> fields;
};

template <typename C, typename... E>
constexpr FieldTableOf<C, E...> FieldTable(E... entries) {
  static_assert((std::is_base_of_v<typename E::Owner, C> && ...), "a table lists its own class's fields");
  return {std::tuple<E...>(entries...)};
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

/// A list of records with a table of their own (a backdrop's stages), loaded, copied and
/// inspected entry by entry through that table.
template <typename T>
struct IsRecordList : std::false_type {};
template <typename T>
struct IsRecordList<std::vector<T>> : std::bool_constant<HasOwnFields<T>> {};

/// Calls visit(field, member) for every field of C's table and its bases' tables, base first.
/// `object` may be C or const C.
template <typename C, typename Object, typename Visit>
void ForEachField(Object& object, Visit&& visit) {
  using Base = typename FieldsDetail::BaseOf<C>::type;
  if constexpr (!std::is_void_v<Base> && !std::is_same_v<Base, C>) ForEachField<Base>(object, visit);
  if constexpr (HasOwnFields<C>) {
    constexpr auto table = C::Fields();
    std::apply(
        [&](const auto&... f) {
          (
              [&](const auto& e) {
                if constexpr (!IsShorthand<std::decay_t<decltype(e)>>::value) visit(e, object.*(e.member));
              }(f),
              ...);
        },
        table.fields);
  }
}

/// Calls visit(entry) for every entry of C's table and its bases' tables, base first: fields and
/// shorthands, in the order the content loader reads them.
template <typename C, typename Visit>
void ForEachEntry(Visit&& visit) {
  using Base = typename FieldsDetail::BaseOf<C>::type;
  if constexpr (!std::is_void_v<Base> && !std::is_same_v<Base, C>) ForEachEntry<Base>(visit);
  if constexpr (HasOwnFields<C>) {
    constexpr auto table = C::Fields();
    std::apply([&](const auto&... e) { (visit(e), ...); }, table.fields);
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
    std::apply(
        [&](const auto&... f) {
          (
              [&](const auto& e) {
                if constexpr (!IsShorthand<std::decay_t<decltype(e)>>::value)
                  visit(e, from.*(e.member), to.*(e.member));
              }(f),
              ...);
        },
        table.fields);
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

/// Receives a component's fields in its table's order, by the kind of each value: what an
/// inspection writes them into (a JSON object, a trace line) without knowing the class.
class FieldSink {
 public:
  virtual ~FieldSink() = default;
  virtual void Flag(const char* key, bool value) = 0;
  virtual void Integer(const char* key, long long value) = 0;
  virtual void Number(const char* key, double value) = 0;
  /// A text, or the word of a choice.
  virtual void Text(const char* key, const std::string& value) = 0;
  /// A vector's or a colour's components.
  virtual void Numbers(const char* key, std::span<const float> values) = 0;
  /// A reference as its target's object name, a sound or picture as its name; null for none.
  virtual void Name(const char* key, const std::string* name) = 0;
  virtual void Names(const char* key, std::span<const std::string* const> names) = 0;
  /// Rows of numbers of one width (a curve's [time, value] keys), `values` row after row.
  virtual void NumberRows(const char* key, std::span<const float> values, std::size_t width) = 0;
  /// A list of records, each put by its own table: `put(i, sink)` hands record i to `sink`.
  virtual void Records(const char* key, std::size_t count, const std::function<void(std::size_t, FieldSink&)>& put) = 0;
};

/// The object name of a reference's target (its object, its transform's or its component's), or
/// null when it has none.
const std::string* RefTargetName(const void* entry, RefTable::Kind kind);

template <typename C>
void PutFields(const C& object, FieldSink& sink);

namespace FieldsDetail {
template <typename F, typename M, typename Owner>
void Put(FieldSink& sink, const F& field, const M& value, const Owner& owner) {
  const char* key = field.key;
  if constexpr (std::is_enum_v<M> || std::is_same_v<M, int>) {
    for (const FieldWord& w : field.WordsFor(owner))
      if (w.value == static_cast<int>(value)) return sink.Text(key, w.word);
  }
  if constexpr (IsRef<M>::value) {
    sink.Name(key, RefTargetName(value.entry(), M::kind()));
  } else if constexpr (IsRefList<M>::value) {
    std::vector<const std::string*> names;
    for (const auto& r : value) names.push_back(RefTargetName(r.entry(), std::decay_t<decltype(r)>::kind()));
    sink.Names(key, names);
  } else if constexpr (std::is_same_v<M, bool>) {
    sink.Flag(key, value);
  } else if constexpr (std::is_enum_v<M> || std::is_integral_v<M>) {
    sink.Integer(key, static_cast<long long>(value));
  } else if constexpr (std::is_floating_point_v<M>) {
    sink.Number(key, value);
  } else if constexpr (std::is_same_v<M, std::string>) {
    sink.Text(key, value);
  } else if constexpr (std::is_same_v<M, Vector2>) {
    const float v[] = {value.x, value.y};
    sink.Numbers(key, v);
  } else if constexpr (std::is_same_v<M, Vector3>) {
    const float v[] = {value.x, value.y, value.z};
    sink.Numbers(key, v);
  } else if constexpr (std::is_same_v<M, Color>) {
    const float v[] = {value.r, value.g, value.b, value.a};
    sink.Numbers(key, v);
  } else if constexpr (requires { value.keys().front().time; }) {
    std::vector<float> rows;  // a curve
    for (const auto& k : value.keys()) rows.insert(rows.end(), {k.time, k.value});
    sink.NumberRows(key, rows, 2);
  } else if constexpr (IsRecordList<M>::value) {
    using R = typename M::value_type;
    sink.Records(key, value.size(), [&](std::size_t i, FieldSink& inner) { PutFields<R>(value[i], inner); });
  } else if constexpr (requires { value->name; }) {
    sink.Name(key, value ? &value->name : nullptr);  // a sound or a picture of the content library
  } else {
    static_assert(std::is_void_v<M>, "no inspection for this field's type");
  }
}
}  // namespace FieldsDetail

/// Hands every field of C's table (and its bases') to `sink`.
template <typename C>
void PutFields(const C& object, FieldSink& sink) {
  ForEachField<C>(object, [&](const auto& field, const auto& value) {
    using Owner = typename std::decay_t<decltype(field)>::Owner;
    FieldsDetail::Put(sink, field, value, static_cast<const Owner&>(object));
  });
}
