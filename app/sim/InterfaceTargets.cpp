#include "app/sim/InterfaceTargets.h"

#include <cctype>
#include <initializer_list>

#include "game/PaletteRecords.h"
#include "online/LeaderboardsUI.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Scene.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"
#if __has_include("ui/PlayerPaletteUI.h")
#include "game/PlayerPalette.h"
#include "ui/PlayerPaletteUI.h"
#endif

namespace InterfaceTargets {
namespace {

/// Lower case letters and digits only: "Low Effects", "low-effects" and "LowEffects" agree.
std::string Normalized(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  return out;
}

InterfaceManager* Manager() {
  for (Component* c : Scene::Current().components())
    if (auto* m = dynamic_cast<InterfaceManager*>(c)) return m;
  return nullptr;
}

void Add(std::vector<GameObject*>& out, const Component* c) {
  if (c) out.push_back(&c->gameObject());
}
template <typename List>
void AddAll(std::vector<GameObject*>& out, const List& list) {
  for (const auto& c : list) Add(out, c.get());
}

/// Candidates the interface manager knows by its configured fields.
void Configured(const std::string& target, std::vector<GameObject*>& out) {
  InterfaceManager* m = Manager();
  if (!m) return;
  if (target == "restart")
    Add(out, m->_RestartButton.get());
  else if (target == "watch-ad")
    Add(out, m->_WatchAdButton.get());
  else if (target == "like")
    Add(out, m->_LikeButton.get());
  else if (target == "settings")
    AddAll(out, m->_SettingsButton);
  else if (target == "customization")
    AddAll(out, m->_CustomizationButtons);
  else if (target == "leaderboards")
    AddAll(out, m->_LeaderboardsButtons);
  else if (target == "music")
    Add(out, m->_MusicToggle.get());
  else if (target == "sounds")
    Add(out, m->_SoundsToggle.get());
  else if (target == "low-effects")
    Add(out, m->_LowEffectsToggle.get());
}

bool IsUnder(const GameObject& o, const GameObject* ancestor) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (p == ancestor) return true;
  return false;
}

/// Controls (buttons, toggles) whose object's name, normalised, is one of `names` (with or
/// without a "button", "toggle", "switch" or "tile" ending); with `under`, only inside it; with
/// `notUnder`, never inside that.
void Named(std::initializer_list<const char*> names, std::vector<GameObject*>& out, const GameObject* under = nullptr,
           const GameObject* notUnder = nullptr) {
  std::vector<std::string> aliases;
  for (const char* n : names)
    for (const char* suffix : {"", "button", "toggle", "switch", "tile"}) aliases.push_back(Normalized(n) + suffix);
  for (Component* c : Scene::Current().components()) {
    auto* s = dynamic_cast<Selectable*>(c);
    if (!s) continue;
    const GameObject& o = s->gameObject();
    if (under && !IsUnder(o, under)) continue;
    if (notUnder && IsUnder(o, notUnder)) continue;
    const std::string name = Normalized(o.name());
    for (const std::string& a : aliases)
      if (name == a) {
        out.push_back(&s->gameObject());
        break;
      }
  }
}

const GameObject* ObjectOf(const Component* c) { return c ? &c->gameObject() : nullptr; }

/// Candidates found by name: the ad window's close controls, the pages' close controls, and
/// any control named after the target (a palette tile carries its palette's name).
void ByName(const std::string& target, std::vector<GameObject*>& out) {
  InterfaceManager* m = Manager();
  const GameObject* adWindow = m ? ObjectOf(m->_AdSpawnMenu.get()) : nullptr;
  if (target == "close-ad") {
    if (adWindow) Named({"close", "no-thanks", "cancel"}, out, adWindow);
    Named({"close-ad", "cancel-ad"}, out);
    return;
  }
  if (target == "close") {
    if (m)
      for (const Component* page :
           {static_cast<const Component*>(m->_Settings.get()), static_cast<const Component*>(m->_Customization.get()),
            static_cast<const Component*>(m->_Leadboards.get())})
        if (page) Named({"close", "back"}, out, &page->gameObject());
    Named({"close", "back"}, out, nullptr, adWindow);
    return;
  }
  Named({target.c_str()}, out);
}

/// The customization page's tile of the player palette with this name.
void PaletteTiles(const std::string& target, std::vector<GameObject*>& out) {
#if __has_include("ui/PlayerPaletteUI.h")
  for (Component* c : Scene::Current().components())
    if (auto* tile = dynamic_cast<PlayerPaletteUI*>(c); tile && tile->Palette() && tile->Palette()->name() == target)
      out.push_back(&tile->gameObject());
#else
  (void)target;
  (void)out;
#endif
}

}  // namespace

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names{"restart",  "watch-ad",      "close-ad",     "like",
                                              "settings", "customization", "leaderboards", "close",
                                              "music",    "sounds",        "low-effects"};
  return names;
}

bool IsKnown(const std::string& target) {
  for (const std::string& n : Names())
    if (n == target) return true;
  return PaletteRecords::FindPlayerPalette(target) != nullptr;
}

GameObject* Find(const std::string& target) {
  std::vector<GameObject*> candidates;
  Configured(target, candidates);
  if (PaletteRecords::FindPlayerPalette(target)) PaletteTiles(target, candidates);
  ByName(target, candidates);
  for (GameObject* o : candidates)
    if (Reachable(*o)) return o;
  for (GameObject* o : candidates)
    if (o->activeInHierarchy()) return o;
  return candidates.empty() ? nullptr : candidates.front();
}

Vector2 Centre(const GameObject& control) {
  if (auto* rect = control.GetComponent<RectTransform>()) {
    Rect r = rect->screenRect();
    return {(r.xMin + r.xMax) * 0.5f, (r.yMin + r.yMax) * 0.5f};
  }
  return {};
}

bool Reachable(const GameObject& control) {
  if (!control.activeInHierarchy() || !control.GetComponent<RectTransform>()) return false;
  auto* s = control.GetComponent<Selectable>();
  if (!s || !s->IsInteractable()) return false;
  for (GameObject* hit = Ui::Raycast(Centre(control)); hit; hit = hit->parent())
    if (hit == &control) return true;
  return false;
}

}  // namespace InterfaceTargets
