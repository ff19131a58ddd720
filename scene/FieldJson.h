#pragma once
// Content files and components through the components' field tables (platform/Fields.h): the
// loader sets every field the file names (a missing one keeps its class default, one it cannot
// use is logged with its key and kept, numbers are held to their ranges), and the inspection
// writes the same keys back.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Color.h"
#include "core/Curve.h"
#include "core/Vector.h"
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/Content.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "scene/ContentJson.h"

namespace FieldJson {

/// How a content file names its colours. Without one a colour is [r, g, b(, a)]; the interface
/// names them too ("accent", "muted").
class Colors {
 public:
  virtual ~Colors() = default;
  /// The colour `value` stands for; `fallback` when it stands for none.
  virtual Color ColorOf(const nlohmann::json& value, Color fallback) const = 0;
};

/// A section of the content that the builder hands to the components it makes: a view into
/// the loaded JSON (which outlives the builder's records), an empty object when the content has
/// none or has something else there.
class Section {
 public:
  const nlohmann::json& operator*() const { return _json ? *_json : Empty(); }
  const nlohmann::json* operator->() const { return &**this; }
  /// The content has the section.
  explicit operator bool() const { return _json != nullptr; }
  void Point(const nlohmann::json& j) { _json = &j; }

 private:
  static const nlohmann::json& Empty();
  const nlohmann::json* _json = nullptr;
};

/// An entry of a list that builds objects (an obstacle definition, a power-up): its own fields
/// (T's table) and its whole section, which the builder hands to the components it makes.
template <typename T>
struct Entry {
  T fields;
  Section section;
};

template <typename C>
void Load(const nlohmann::json& j, C& object, const Colors* colors = nullptr, std::string_view where = {});

namespace detail {
template <typename M>
inline constexpr bool kUnsupported = false;

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {
  using Item = T;
};
template <typename T>
struct IsEntry : std::false_type {};
template <typename T>
struct IsEntry<Entry<T>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

/// What a load was handed besides the section: how colours are named, and what to call the
/// section in a problem.
struct Context {
  const Colors* colors;
  std::string_view where;
};

/// Logs that `key` holds `value`, which is not `wants` (the field keeps its value).
void Problem(const Context& ctx, std::string_view key, const nlohmann::json& value, std::string_view wants);
std::string WordList(std::span<const FieldWord> words);
std::string Within(std::string_view where, std::string_view key, std::size_t index);
bool NumbersOf(const nlohmann::json& v, std::size_t min, std::size_t max, float (&out)[4], std::size_t& count);

/// A form of a value a field can hold, as a problem names it.
template <typename M>
std::string Form(std::span<const FieldWord> words) {
  if constexpr (std::is_enum_v<M> || std::is_same_v<M, int>)
    if (!words.empty()) return "one of " + WordList(words);
  if constexpr (std::is_same_v<M, bool>)
    return "true or false";
  else if constexpr (std::is_same_v<M, int>)
    return "a whole number";
  else if constexpr (std::is_same_v<M, float>)
    return "a number";
  else if constexpr (std::is_same_v<M, std::string>)
    return "a text";
  else if constexpr (std::is_same_v<M, Vector2>)
    return "[x, y]";
  else if constexpr (std::is_same_v<M, Vector3>)
    return "[x, y] or [x, y, z]";
  else if constexpr (std::is_same_v<M, Color>)
    return "a colour [r, g, b] or [r, g, b, a]";
  else if constexpr (std::is_same_v<M, AudioClipRef>)
    return "the name of a sound";
  else if constexpr (std::is_same_v<M, SpriteRef>)
    return "the name of a picture";
  else if constexpr (std::is_same_v<M, Curve>)
    return "[[time, value], ...]";
  else if constexpr (IsVector<M>::value || std::is_same_v<M, std::vector<nlohmann::json>>)
    return "a list";
  else
    return "an object";
}

/// Reads `v` into `value`; false (the value untouched) when `v` has not the field's form.
template <typename M>
bool Read(const nlohmann::json& v, M& value, std::span<const FieldWord> words, const Context& ctx,
          std::string_view key) {
  if constexpr (std::is_enum_v<M> || std::is_same_v<M, int>) {
    if (!words.empty()) {
      if (!v.is_string()) return false;
      for (const FieldWord& w : words)
        if (v.get<std::string>() == w.word) {
          value = static_cast<M>(w.value);
          return true;
        }
      return false;
    }
  }
  if constexpr (std::is_enum_v<M>) {
    return false;  // a choice is read by its words only
  } else if constexpr (std::is_same_v<M, bool>) {
    if (!v.is_boolean()) return false;
    value = v.get<bool>();
  } else if constexpr (std::is_same_v<M, int>) {
    if (!v.is_number_integer()) return false;
    value = v.get<int>();
  } else if constexpr (std::is_same_v<M, float>) {
    if (!v.is_number()) return false;
    value = v.get<float>();
  } else if constexpr (std::is_same_v<M, std::string>) {
    if (!v.is_string()) return false;
    value = v.get<std::string>();
  } else if constexpr (std::is_same_v<M, Vector2>) {
    float n[4];
    std::size_t count = 0;
    if (!NumbersOf(v, 2, 2, n, count)) return false;
    value = {n[0], n[1]};
  } else if constexpr (std::is_same_v<M, Vector3>) {
    float n[4] = {0, 0, 0, 0};
    std::size_t count = 0;
    if (!NumbersOf(v, 2, 3, n, count)) return false;
    value = {n[0], n[1], count == 3 ? n[2] : 0.0f};
  } else if constexpr (std::is_same_v<M, Color>) {
    if (ctx.colors) {
      value = ctx.colors->ColorOf(v, value);  // it names what it does not know itself
      return true;
    }
    float n[4] = {0, 0, 0, 1};
    std::size_t count = 0;
    if (!NumbersOf(v, 3, 4, n, count)) return false;
    value = {n[0], n[1], n[2], count == 4 ? n[3] : 1.0f};
  } else if constexpr (std::is_same_v<M, AudioClipRef>) {
    if (!v.is_string()) return false;
    value = ContentLibrary::Clip(v.get<std::string>());
  } else if constexpr (std::is_same_v<M, SpriteRef>) {
    if (!v.is_string()) return false;
    value = ContentLibrary::Sprite(v.get<std::string>());
  } else if constexpr (std::is_same_v<M, Curve>) {
    if (!v.is_array()) return false;
    std::vector<Curve::Key> keys;
    for (const nlohmann::json& k : v)
      if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number())
        keys.push_back({k[0].get<float>(), k[1].get<float>()});
    if (keys.empty()) return false;
    value = Curve(std::move(keys));
  } else if constexpr (std::is_same_v<M, Section>) {
    if (!v.is_object()) return false;
    value.Point(v);
  } else if constexpr (std::is_same_v<M, std::vector<Section>>) {
    if (!v.is_array()) return false;
    value.clear();
    for (const nlohmann::json& item : v) value.emplace_back().Point(item);  // read one by one
  } else if constexpr (std::is_same_v<M, std::map<std::string, std::string>>) {
    if (!v.is_object()) return false;
    for (const auto& [name, text] : v.items())
      if (text.is_string()) value[name] = text.template get<std::string>();
  } else if constexpr (IsEntry<M>::value) {
    if (!v.is_object()) return false;
    Load(v, value.fields, ctx.colors, Within(ctx.where, key, std::string_view::npos));
    value.section.Point(v);
  } else if constexpr (IsOptional<M>::value) {
    if (!v.is_object()) return false;
    Load(v, value.emplace(), ctx.colors, Within(ctx.where, key, std::string_view::npos));
  } else if constexpr (IsVector<M>::value) {
    using Item = typename IsVector<M>::Item;
    static_assert(HasOwnFields<Item> || IsEntry<Item>::value, "no content form for this list");
    if (!v.is_array()) return false;
    value.clear();  // the content's list replaces the class's
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_object()) {
        Problem(ctx, std::string(key) + "[" + std::to_string(i) + "]", v[i], "an object");
        continue;
      }
      const std::string within = Within(ctx.where, key, i);
      Item& item = value.emplace_back();
      if constexpr (IsEntry<Item>::value) {
        Load(v[i], item.fields, ctx.colors, within);
        item.section.Point(v[i]);
      } else {
        Load(v[i], item, ctx.colors, within);
      }
    }
  } else {
    static_assert(kUnsupported<M>, "no content form for this field's type");
  }
  return true;
}

/// Builds a JSON object of the fields handed to it.
class JsonSink : public FieldSink {
 public:
  explicit JsonSink(nlohmann::json& out) : _out(out) {}
  void Flag(const char* key, bool value) override { _out[key] = value; }
  void Integer(const char* key, long long value) override { _out[key] = value; }
  void Number(const char* key, double value) override { _out[key] = value; }
  void Text(const char* key, const std::string& value) override { _out[key] = value; }
  void Numbers(const char* key, std::span<const float> values) override {
    _out[key] = nlohmann::json(std::vector<float>(values.begin(), values.end()));
  }
  void Name(const char* key, const std::string* name) override {
    _out[key] = name ? nlohmann::json(*name) : nlohmann::json(nullptr);
  }
  void Names(const char* key, std::span<const std::string* const> names) override {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string* n : names) list.push_back(n ? nlohmann::json(*n) : nlohmann::json(nullptr));
    _out[key] = std::move(list);
  }
  void NumberRows(const char* key, std::span<const float> values, std::size_t width) override {
    nlohmann::json rows = nlohmann::json::array();
    for (std::size_t i = 0; i + width <= values.size(); i += width)
      rows.push_back(std::vector<float>(values.begin() + static_cast<std::ptrdiff_t>(i),
                                        values.begin() + static_cast<std::ptrdiff_t>(i + width)));
    _out[key] = std::move(rows);
  }
  void Records(const char* key, std::size_t count, const std::function<void(std::size_t, FieldSink&)>& put) override {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) {
      nlohmann::json record = nlohmann::json::object();
      JsonSink inner(record);
      put(i, inner);
      list.push_back(std::move(record));
    }
    _out[key] = std::move(list);
  }

 private:
  nlohmann::json& _out;
};
}  // namespace detail

/// Sets the fields of C's table (and its bases') that `j` names, in the table's order: a field
/// with a setter is set through it, a shorthand writes the members it stands for. A value that
/// has not its field's form is logged with its key (and `where`, the section's name) and leaves
/// the field as it was. Colours named by `colors`. C is a component or a plain record.
template <typename C>
void Load(const nlohmann::json& j, C& object, const Colors* colors, std::string_view where) {
  if (!j.is_object()) return;
  const detail::Context ctx{colors, where};
  ForEachEntry<C>([&](const auto& entry) {
    using E = std::decay_t<decltype(entry)>;
    using Owner = typename E::Owner;
    Owner& owner = object;
    if constexpr (IsShorthand<E>::value) {
      auto it = j.find(entry.key);
      if (it == j.end()) return;
      typename E::Value value{};
      if (!detail::Read(*it, value, {}, ctx, entry.key))
        return detail::Problem(ctx, entry.key, *it, detail::Form<typename E::Value>({}));
      for (auto member : entry.members) owner.*member = value;
      if (entry.apply) entry.apply(owner, value);
    } else {
      using M = std::decay_t<decltype(owner.*(entry.member))>;
      if constexpr (IsRef<M>::value || IsRefList<M>::value) {
        return;  // references are wired by the scene builders, between objects they make
      } else {
        M& value = owner.*(entry.member);
        auto it = j.find(entry.key);
        if (it == j.end() && entry.fallbackKey) it = j.find(entry.fallbackKey);
        const auto words = entry.WordsFor(owner);
        const auto useAsset = [&] {
          if constexpr (std::is_same_v<M, AudioClipRef>) {
            if (entry.asset) value = ContentLibrary::Clip(entry.asset);
          } else if constexpr (std::is_same_v<M, SpriteRef>) {
            if (entry.asset) value = ContentLibrary::Sprite(entry.asset);
          }
        };
        if (it == j.end()) return useAsset();
        M read = value;
        if (!detail::Read(*it, read, words, ctx, entry.key)) {
          detail::Problem(ctx, entry.key, *it, detail::Form<M>(words));
          return useAsset();
        }
        if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>)
          if (entry.ranged) read = std::clamp(read, static_cast<M>(entry.min), static_cast<M>(entry.max));
        if (entry.set)
          entry.set(owner, read);
        else
          value = std::move(read);
      }
    }
  });
}

/// A record of type T loaded from `j` (its table's defaults where `j` names nothing).
template <typename T>
T Read(const nlohmann::json& j, const Colors* colors = nullptr, std::string_view where = {}) {
  T record{};
  Load(j, record, colors, where);
  return record;
}

/// Every field of C's table (and its bases') under its content key; a reference as the name of
/// its target's object, a sound or picture as its name, a choice as its word.
template <typename C>
nlohmann::json Inspect(const C& component) {
  nlohmann::json out = nlohmann::json::object();
  detail::JsonSink sink(out);
  PutFields<C>(component, sink);
  return out;
}

/// The fields of whatever class `component` is (through its own table).
inline nlohmann::json InspectAny(const Component& component) {
  nlohmann::json out = nlohmann::json::object();
  detail::JsonSink sink(out);
  component.InspectFields(sink);
  return out;
}

}  // namespace FieldJson
