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
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"
#include "ui/LabelMirror.h"
#include "ui/SwitchToggle.h"

using nlohmann::json;

namespace {

/// Panels authored at least this opaque start shown, and take touches.
constexpr float ShownAlpha = 0.9f;

Vector2 Pair(const json& j, const char* key, Vector2 fallback) {
  const Vector3 v = ContentJson::Vector(j, key, {fallback.x, fallback.y, 0});
  return {v.x, v.y};
}

TextAnchor AnchorNamed(const std::string& name) {
  static const std::map<std::string, TextAnchor> names = {
      {"upper-left", TextAnchor::UpperLeft},     {"upper-center", TextAnchor::UpperCenter},
      {"upper-right", TextAnchor::UpperRight},   {"middle-left", TextAnchor::MiddleLeft},
      {"left", TextAnchor::MiddleLeft},          {"center", TextAnchor::MiddleCenter},
      {"middle-right", TextAnchor::MiddleRight}, {"right", TextAnchor::MiddleRight},
      {"lower-left", TextAnchor::LowerLeft},     {"lower-center", TextAnchor::LowerCenter},
      {"lower-right", TextAnchor::LowerRight}};
  auto it = names.find(name);
  return it == names.end() ? TextAnchor::MiddleCenter : it->second;
}

FillMethod FillNamed(const std::string& name) {
  if (name == "radial") return FillMethod::Radial360;
  if (name == "horizontal") return FillMethod::Horizontal;
  if (name == "vertical") return FillMethod::Vertical;
  return FillMethod::None;
}

int OriginNamed(FillMethod method, const std::string& name) {
  if (method == FillMethod::Radial360) {
    if (name == "right") return static_cast<int>(Origin360::Right);
    if (name == "top") return static_cast<int>(Origin360::Top);
    if (name == "left") return static_cast<int>(Origin360::Left);
    return static_cast<int>(Origin360::Bottom);
  }
  return name == "right" || name == "top" ? 1 : 0;
}

const json& Member(const json& j, const char* key) {
  static const json none;
  if (!j.is_object()) return none;
  auto it = j.find(key);
  return it == j.end() ? none : *it;
}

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

InterfaceTree::InterfaceTree(const json& doc)
    : _colors(ContentJson::Section(doc, "colors")), _styles(ContentJson::Section(doc, "styles")) {}

json InterfaceTree::Resolve(const json& element) const {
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
    json holder = {{"c", Member(_colors, name.c_str())}};
    if (holder["c"].is_null()) {
      LogMissing("colour " + name);
      return fallback;
    }
    return ContentJson::ColorOf(holder, "c", fallback);
  }
  if (value.is_object()) {
    Color c = ColorOf(Member(value, "name"), fallback);
    c.a = ContentJson::Number(value, "alpha", c.a);
    return c;
  }
  json holder = {{"c", value}};
  return ContentJson::ColorOf(holder, "c", fallback);
}

GameObject& InterfaceTree::Build(const json& raw, GameObject& parent, const std::string& parentPath) {
  const json e = Resolve(raw);
  const std::string name = ContentJson::Text(e, "name", "Element");
  const std::string path = parentPath.empty() ? name : parentPath + "/" + name;

  GameObject& o = Ui::CreateElement(name, &parent);
  _byPath[path] = &o;

  auto& rect = *o.GetComponent<RectTransform>();
  if (ContentJson::Flag(e, "stretch", false)) rect.Stretch();
  const Vector2 anchor = Pair(e, "anchor", rect.anchorMin);
  if (e.contains("anchor")) rect.SetAnchors(anchor, anchor);
  rect.anchorMin = Pair(e, "anchorMin", rect.anchorMin);
  rect.anchorMax = Pair(e, "anchorMax", rect.anchorMax);
  rect.pivot = Pair(e, "pivot", rect.pivot);
  rect.anchoredPosition = Pair(e, "pos", rect.anchoredPosition);
  rect.sizeDelta = Pair(e, "size", rect.sizeDelta);

  if (const json& panel = Member(e, "panel"); panel.is_object()) {
    auto& group = o.AddComponent<CanvasGroup>();
    group.SetAlpha(ContentJson::Number(panel, "alpha", 1));
    group.interactable = group.blocksRaycasts = group.alpha() >= ShownAlpha;
    auto& helper = o.AddComponent<CanvasGroupHelper>();
    helper.fadeDuration = Math::Clamp(ContentJson::Number(panel, "fadeDuration", helper.fadeDuration), 0.1f, 5);
    helper.delay = Math::Clamp(ContentJson::Number(panel, "delay", helper.delay), 0, 5);
  }

  if (const json& rounded = Member(e, "rounded"); rounded.is_object())
    AddRoundedBackground(o, ContentJson::Number(rounded, "radius", 40),
                         ColorOf(Member(rounded, "color"), Color::White()),
                         ContentJson::Flag(rounded, "raycast", false));

  if (const json& image = Member(e, "image"); image.is_object()) {
    auto& img = o.AddComponent<Image>();
    const std::string sprite = ContentJson::Text(image, "sprite", "");
    if (!sprite.empty()) img.sprite = ContentLibrary::Sprite(sprite);
    img.SetColor(ColorOf(Member(image, "color"), Color::White()));
    img.raycastTarget = ContentJson::Flag(image, "raycast", false);
    img.preserveAspect = ContentJson::Flag(image, "preserveAspect", false);
    img.fillMethod = FillNamed(ContentJson::Text(image, "fill", ""));
    img.fillOrigin = OriginNamed(img.fillMethod, ContentJson::Text(image, "fillOrigin", ""));
    img.fillClockwise = ContentJson::Flag(image, "clockwise", true);
  }

  if (const json& text = Member(e, "text"); text.is_object()) {
    auto& label = o.AddComponent<Text>();
    label.SetText(ContentJson::Text(text, "value", ""));
    label.SetFontSize(ContentJson::Number(text, "size", label.fontSize()));
    label.SetBold(ContentJson::Flag(text, "bold", false));
    label.SetAlignment(AnchorNamed(ContentJson::Text(text, "align", "center")));
    label.SetColor(ColorOf(Member(text, "color"), Color::White()));
    const std::string overflow = ContentJson::Text(text, "overflow", "wrap");
    label.SetOverflow(overflow == "ellipsis" ? TextOverflow::Ellipsis
                      : overflow == "shrink" ? TextOverflow::Shrink
                                             : TextOverflow::Wrap);
  }

  if (Member(e, "button").is_object()) o.AddComponent<Button>();
  // A key that presses this control as a tap would ("back", "confirm", "music").
  if (const json& key = Member(e, "key"); key.is_string()) o.AddComponent<KeyShortcut>(key.get<std::string>());

  if (const json& toggle = Member(e, "toggle"); toggle.is_object()) {
    auto& t = o.AddComponent<Toggle>();
    t.SetIsOnWithoutNotify(ContentJson::Flag(toggle, "on", true));
    if (const json& pictures = Member(e, "switch"); pictures.is_object()) {
      auto& sw = o.AddComponent<SwitchToggle>();
      sw.On = ContentLibrary::Sprite(ContentJson::Text(pictures, "on", "switch_on"));
      sw.Off = ContentLibrary::Sprite(ContentJson::Text(pictures, "off", "switch_off"));
      // The switch sets no picture of its own at creation: author the one of the state.
      if (auto* img = o.GetComponent<Image>()) img->sprite = t.isOn() ? sw.On : sw.Off;
    }
  }

  if (const json mirror = Member(e, "mirror"); mirror.is_string()) _mirrors[path] = mirror.get<std::string>();

  if (const json& children = Member(e, "children"); children.is_array())
    for (const json& child : children) Build(child, o, path);

  if (!ContentJson::Flag(e, "active", true)) o.SetActive(false);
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
