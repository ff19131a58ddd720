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

using ContentJson::Member;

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

  // Two shorthands first, which the rectangle's own fields then refine: "stretch" fills the
  // parent, "anchor" puts both anchors at one point.
  auto& rect = *o.GetComponent<RectTransform>();
  if (ContentJson::Flag(e, "stretch", false)) rect.Stretch();
  if (const json& anchor = Member(e, "anchor"); !anchor.is_null()) {
    FieldJson::Load(json{{"anchorMin", anchor}, {"anchorMax", anchor}}, rect);
  }
  FieldJson::Load(e, rect);

  if (const json& panel = Member(e, "panel"); panel.is_object()) {
    auto& group = o.AddComponent<CanvasGroup>();
    FieldJson::Load(panel, group);
    // A panel authored as shown takes touches; one authored hidden lets them through.
    group.interactable = group.blocksRaycasts = group.alpha() >= ShownAlpha;
    FieldJson::Load(panel, o.AddComponent<CanvasGroupHelper>());
  }

  if (const json& rounded = Member(e, "rounded"); rounded.is_object())
    AddRoundedBackground(o, ContentJson::Number(rounded, "radius", 40),
                         ColorOf(Member(rounded, "color"), Color::White()),
                         ContentJson::Flag(rounded, "raycast", false));

  if (const json& image = Member(e, "image"); image.is_object()) {
    auto& img = o.AddComponent<Image>();
    img.raycastTarget = false;  // authored pictures take no touches unless they say so
    FieldJson::Load(image, img, this);
  }

  if (const json& text = Member(e, "text"); text.is_object()) {
    auto& label = o.AddComponent<Text>();
    label.SetAlignment(TextAnchor::MiddleCenter);  // authored labels are centred unless they say
    FieldJson::Load(text, label, this);
  }

  if (Member(e, "button").is_object()) o.AddComponent<Button>();
  // A key that presses this control as a tap would ("back", "confirm", "music").
  if (const json& key = Member(e, "key"); key.is_string()) o.AddComponent<KeyShortcut>(key.get<std::string>());

  if (const json& toggle = Member(e, "toggle"); toggle.is_object()) {
    auto& t = o.AddComponent<Toggle>();
    FieldJson::Load(toggle, t);
    if (const json& pictures = Member(e, "switch"); pictures.is_object()) {
      auto& sw = o.AddComponent<SwitchToggle>();
      FieldJson::Load(pictures, sw);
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
