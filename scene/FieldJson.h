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

/// The word for `value` among `words`, or null.
inline const char* WordOf(std::span<const FieldWord> words, int value) {
  for (const FieldWord& w : words)
    if (w.value == value) return w.word;
  return nullptr;
}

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

template <typename R>
nlohmann::json TargetName(const R& ref) {
  void* entry = ref.entry();
  if (!entry) return nullptr;
  switch (R::kind()) {
    case RefTable::Kind::Object: return static_cast<const GameObject*>(entry)->name();
    case RefTable::Kind::Transform: return static_cast<const Transform*>(entry)->gameObject().name();
    default: return static_cast<const Component*>(entry)->gameObject().name();
  }
}

template <typename M>
nlohmann::json Write(const M& value, std::span<const FieldWord> words) {
  if constexpr (std::is_enum_v<M> || std::is_same_v<M, int>) {
    if (const char* word = WordOf(words, static_cast<int>(value))) return word;
  }
  if constexpr (std::is_enum_v<M>) {
    return static_cast<int>(value);
  } else if constexpr (IsRef<M>::value) {
    return TargetName(value);
  } else if constexpr (IsRefList<M>::value) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& r : value) list.push_back(TargetName(r));
    return list;
  } else if constexpr (std::is_same_v<M, Vector2>) {
    return {value.x, value.y};
  } else if constexpr (std::is_same_v<M, Vector3>) {
    return {value.x, value.y, value.z};
  } else if constexpr (std::is_same_v<M, Color>) {
    return {value.r, value.g, value.b, value.a};
  } else if constexpr (std::is_same_v<M, AudioClipRef> || std::is_same_v<M, SpriteRef>) {
    return value ? nlohmann::json(value->name) : nlohmann::json(nullptr);
  } else {
    return value;
  }
}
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
  ForEachField<C>(component, [&](const auto& field, const auto& value) {
    using Owner = typename std::decay_t<decltype(field)>::Owner;
    const Owner& owner = component;
    out[field.key] = detail::Write(value, field.WordsFor(owner));
  });
  return out;
}

}  // namespace FieldJson
