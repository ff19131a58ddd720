#pragma once
// Interface elements built from authored JSON: each element names its layout rectangle and the
// parts it carries (image, label, button, switch, fading panel, countdown), with children.
// Elements are found again by their path of names ("Spawn Menu/Card/Restart Button").
#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "core/Color.h"
#include "platform/GameObject.h"
#include "scene/FieldJson.h"

class InterfaceTree : public FieldJson::Colors {
 public:
  /// `doc` supplies "colors" (named colours; "accent" is always the interface's orange) and
  /// "styles" (partial elements that an element names with "style" and overrides).
  explicit InterfaceTree(const nlohmann::json& doc);

  /// Builds `element` and its children under `parent`; `parentPath` is empty at the top.
  GameObject& Build(const nlohmann::json& element, GameObject& parent, const std::string& parentPath = "");
  /// Resolves the labels that mirror another; call once every element is built.
  void LinkMirrors();

  /// The element at `path`, or null (logged).
  GameObject* Find(const std::string& path) const;
  /// The component T on the element at `path`, or null (logged).
  template <typename T>
  T* Get(const std::string& path) const {
    GameObject* o = Find(path);
    T* c = o ? o->GetComponent<T>() : nullptr;
    if (o && !c) LogMissing(path + " (component)");
    return c;
  }

  /// A colour given as [r, g, b(, a)], a name from "colors", or {"name": ..., "alpha": ...}.
  Color ColorOf(const nlohmann::json& value, Color fallback) const override;

 private:
  nlohmann::json Resolve(const nlohmann::json& element) const;
  void LogMissing(const std::string& what) const;

  nlohmann::json _colors;
  nlohmann::json _styles;
  std::map<std::string, GameObject*> _byPath;
  std::map<std::string, std::string> _mirrors;  ///< mirroring element path -> source path
};
