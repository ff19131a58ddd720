#include "scene/InterfaceTree.h"

#include "core/MathUtil.h"
#include "platform/AppServices.h"
#include "platform/Content.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyShortcut.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Ui.h"
#include "scene/ContentJson.h"
#include "scene/FieldJson.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"
#include "ui/LabelMirror.h"
#include "ui/SwitchToggle.h"

using nlohmann::json;

namespace {

/// Panels authored at least this opaque start shown, and take touches.
constexpr float ShownAlpha = 0.9f;

/// A rounded background ("rounded"): one nine-slice picture behind the element's children.
struct RoundedBackground {
  /// Reference units.
  float radius = 40;
  Color color = Color::White();
  bool raycast = false;
  static constexpr auto Fields() {
    using R = RoundedBackground;
    return FieldTable<R>(FieldOf("radius", &R::radius), FieldOf("color", &R::color), FieldOf("raycast", &R::raycast));
  }
};

/// An element's name, read first: its path names the element in what its other keys log.
struct ElementName {
  std::string name = "Element";
  static constexpr auto Fields() { return FieldTable<ElementName>(FieldOf("name", &ElementName::name)); }
};

/// An element's own keys besides its name; its rectangle's are the RectTransform's (shorthands
/// included), and each part's section goes to the components the part is made of.
struct ElementContent {
  /// Sections of the parts: fading panel (CanvasGroup and CanvasGroupHelper), picture, label,
  /// switch (Toggle, and SwitchToggle's pictures under "switch"); "button" is a part without
  /// fields, made when its section is there.
  FieldJson::Section panel, image, text, toggle, pictures, button;
  std::optional<RoundedBackground> rounded;
  /// A key that presses this control as a tap would ("back", "confirm", "music"); none when empty.
  std::string key;
  /// The path of the label this element's label mirrors; none when empty.
  std::string mirror;
  std::vector<FieldJson::Section> children;
  bool active = true;
  static constexpr auto Fields() {
    using E = ElementContent;
    return FieldTable<E>(FieldOf("panel", &E::panel), FieldOf("rounded", &E::rounded), FieldOf("image", &E::image),
                         FieldOf("text", &E::text), FieldOf("button", &E::button), FieldOf("key", &E::key),
                         FieldOf("toggle", &E::toggle), FieldOf("switch", &E::pictures), FieldOf("mirror", &E::mirror),
                         FieldOf("children", &E::children), FieldOf("active", &E::active));
  }
};

/// The interface file's own sections; "elements" are built one by one, "colors" and "styles"
/// stay JSON (a style is merged into an element before the element is read).
struct InterfaceSections {
  FieldJson::Section colors, styles;
  static constexpr auto Fields() {
    using S = InterfaceSections;
    return FieldTable<S>(FieldOf("colors", &S::colors), FieldOf("styles", &S::styles));
  }
};

/// A rectangle with round corners of `radius` reference units behind the element's children:
/// one nine-slice image, so the corners keep their size and shape whatever the element's size.
void AddRoundedBackground(GameObject& o, float radius, Color color, bool raycast) {
  GameObject& p = Ui::CreateElement("Rounded Background", &o);
  auto& r = *p.GetComponent<RectTransform>();
  r.SetAnchors({0, 0}, {1, 1});
  r.sizeDelta = {0, 0};
  auto& img = p.AddComponent<Image>();
  img.sprite = ContentLibrary::Sprite("rounded_panel");
  img.sliced = true;
  img.sliceBorder = radius;  // the sprite's borders are its corner radius
  img.SetColor(color);
  img.raycastTarget = raycast;
}

}  // namespace

InterfaceTree::InterfaceTree(const json& doc) {
  auto sections = FieldJson::Read<InterfaceSections>(doc, nullptr, "interface");
  _colors = *sections.colors;
  _styles = *sections.styles;
}

json InterfaceTree::Resolve(const json& element) const {
  // Read by hand: a style is merged into the element's JSON before any of its fields are read.
  const std::string style = ContentJson::Text(element, "style", "");
  if (style.empty()) return element;
  auto it = _styles.find(style);
  if (it == _styles.end()) {
    LogMissing("style " + style);
    return element;
  }
  // The element's own keys win, object members merged one by one.
  json merged = *it;
  merged.merge_patch(element);
  return merged;
}

Color InterfaceTree::ColorOf(const json& value, Color fallback) const {
  if (value.is_string()) {
    const std::string name = value.get<std::string>();
    if (name == "accent") return InterfaceManager::UIMain;
    auto named = _colors.find(name);
    if (named == _colors.end()) {
      LogMissing("colour " + name);
      return fallback;
    }
    json holder = {{"c", *named}};
    return ContentJson::ColorOf(holder, "c", fallback);
  }
  if (value.is_object()) {
    // A named colour with its own opacity: part of the colour's form, not a field.
    Color c = ColorOf(value.contains("name") ? value["name"] : json(), fallback);
    c.a = ContentJson::Number(value, "alpha", c.a);
    return c;
  }
  json holder = {{"c", value}};
  return ContentJson::ColorOf(holder, "c", fallback);
}

GameObject& InterfaceTree::Build(const json& raw, GameObject& parent, const std::string& parentPath) {
  const json e = Resolve(raw);
  const std::string name = FieldJson::Read<ElementName>(e, nullptr, parentPath).name;
  const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  const auto c = FieldJson::Read<ElementContent>(e, this, path);

  GameObject& o = Ui::CreateElement(name, &parent);
  _byPath[path] = &o;
  FieldJson::Load(e, *o.GetComponent<RectTransform>(), nullptr, path);

  if (c.panel) {
    auto& group = o.AddComponent<CanvasGroup>();
    FieldJson::Load(*c.panel, group, nullptr, path);
    // A panel authored as shown takes touches; one authored hidden lets them through.
    group.interactable = group.blocksRaycasts = group.alpha() >= ShownAlpha;
    FieldJson::Load(*c.panel, o.AddComponent<CanvasGroupHelper>(), nullptr, path);
  }

  if (c.rounded) AddRoundedBackground(o, c.rounded->radius, c.rounded->color, c.rounded->raycast);

  if (c.image) {
    auto& img = o.AddComponent<Image>();
    img.raycastTarget = false;  // authored pictures take no touches unless they say so
    FieldJson::Load(*c.image, img, this, path);
  }

  if (c.text) {
    auto& label = o.AddComponent<Text>();
    label.SetAlignment(TextAnchor::MiddleCenter);  // authored labels are centred unless they say
    FieldJson::Load(*c.text, label, this, path);
  }

  if (c.button) o.AddComponent<Button>();
  if (!c.key.empty()) o.AddComponent<KeyShortcut>(c.key);

  if (c.toggle) {
    auto& t = o.AddComponent<Toggle>();
    FieldJson::Load(*c.toggle, t, nullptr, path);
    if (c.pictures) {
      auto& sw = o.AddComponent<SwitchToggle>();
      FieldJson::Load(*c.pictures, sw, nullptr, path);
      // The switch sets no picture of its own at creation: author the one of the state.
      if (auto* img = o.GetComponent<Image>()) img->sprite = t.isOn() ? sw.On : sw.Off;
    }
  }

  if (!c.mirror.empty()) _mirrors[path] = c.mirror;

  for (const FieldJson::Section& child : c.children) Build(*child, o, path);

  if (!c.active) o.SetActive(false);
  return o;
}

void InterfaceTree::LinkMirrors() {
  for (const auto& [path, source] : _mirrors) {
    GameObject* o = Find(path);
    if (!o) continue;
    auto& mirror = o->AddComponent<LabelMirror>();
    mirror.Source = Get<Text>(source);
  }
}

GameObject* InterfaceTree::Find(const std::string& path) const {
  auto it = _byPath.find(path);
  if (it != _byPath.end()) return it->second;
  LogMissing(path);
  return nullptr;
}

void InterfaceTree::LogMissing(const std::string& what) const { AppServices::Log("Interface content lacks " + what); }
