#pragma once
// Content files and components through the components' field tables (platform/Fields.h): the
// loader sets every field the file names (a missing or mistyped one keeps its class default,
// numbers are held to their ranges), and the inspection writes the same keys back.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <type_traits>

#include "core/Color.h"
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

namespace detail {
template <typename M>
inline constexpr bool kUnsupported = false;

template <typename F, typename M>
void Read(const nlohmann::json& j, const F& field, M& value, std::span<const FieldWord> words, const Colors* colors) {
  const char* key = field.key;
  if constexpr (std::is_enum_v<M> || std::is_same_v<M, int>) {
    if (!words.empty()) {
      const std::string word = ContentJson::Text(j, key, "");
      for (const FieldWord& w : words)
        if (word == w.word) value = static_cast<M>(w.value);
      return;
    }
  }
  if constexpr (IsRef<M>::value || IsRefList<M>::value) {
    // References are wired by the scene builders, between objects they make.
  } else if constexpr (std::is_enum_v<M>) {
    // A choice is read by its words only.
    // References are wired by the scene builders, between objects they make.
  } else if constexpr (std::is_same_v<M, bool>) {
    value = ContentJson::Flag(j, key, value);
  } else if constexpr (std::is_same_v<M, int>) {
    value = ContentJson::Integer(j, key, value);
  } else if constexpr (std::is_same_v<M, float>) {
    value = ContentJson::Number(j, key, value);
  } else if constexpr (std::is_same_v<M, std::string>) {
    value = ContentJson::Text(j, key, value);
  } else if constexpr (std::is_same_v<M, Vector2>) {
    auto it = j.find(key);
    if (it != j.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number())
      value = {(*it)[0].template get<float>(), (*it)[1].template get<float>()};
  } else if constexpr (std::is_same_v<M, Vector3>) {
    value = ContentJson::Vector(j, key, value);
  } else if constexpr (std::is_same_v<M, Color>) {
    if (!colors) {
      value = ContentJson::ColorOf(j, key, value);
    } else if (auto it = j.find(key); it != j.end()) {
      value = colors->ColorOf(*it, value);
    }
  } else if constexpr (std::is_same_v<M, AudioClipRef>) {
    const std::string name = ContentJson::Text(j, key, field.asset ? field.asset : "");
    if (!name.empty()) value = ContentLibrary::Clip(name);
  } else if constexpr (std::is_same_v<M, SpriteRef>) {
    const std::string name = ContentJson::Text(j, key, field.asset ? field.asset : "");
    if (!name.empty()) value = ContentLibrary::Sprite(name);
  } else {
    static_assert(kUnsupported<M>, "no content form for this field's type");
  }
  if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>)
    if (field.ranged) value = std::clamp(value, static_cast<M>(field.min), static_cast<M>(field.max));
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

 private:
  nlohmann::json& _out;
};
}  // namespace detail

/// Sets the fields of C's table (and its bases') that `j` names, in the table's order; a field
/// with a setter is set through it, and only when `j` names it. Colours named by `colors`.
template <typename C>
void Load(const nlohmann::json& j, C& component, const Colors* colors = nullptr) {
  if (!j.is_object()) return;
  ForEachField<C>(component, [&](const auto& field, auto& value) {
    using Owner = typename std::decay_t<decltype(field)>::Owner;
    Owner& owner = component;
    const auto words = field.WordsFor(owner);
    if (field.set) {
      if (!j.contains(field.key)) return;
      auto read = value;
      detail::Read(j, field, read, words, colors);
      field.set(owner, read);
    } else {
      detail::Read(j, field, value, words, colors);
    }
  });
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
