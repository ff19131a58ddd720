#include "app/sim/InterfaceTargets.h"

#include <cctype>

#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Scene.h"
#include "ui/InterfaceManager.h"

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
template <typename T>
void AddAll(std::vector<GameObject*>& out, const std::vector<T*>& list) {
  for (auto* c : list) Add(out, c);
}

/// Candidates the interface manager knows by its configured fields.
void Configured(const std::string& target, std::vector<GameObject*>& out) {
  InterfaceManager* m = Manager();
  if (!m) return;
  if (target == "restart") Add(out, m->_RestartButton);
  else if (target == "watch-ad") Add(out, m->_WatchAdButton);
  else if (target == "like") Add(out, m->_LikeButton);
  else if (target == "settings") AddAll(out, m->_SettingsButton);
  else if (target == "customization") AddAll(out, m->_CustomizationButtons);
  else if (target == "leaderboards") AddAll(out, m->_LeaderboardsButtons);
  else if (target == "music") Add(out, m->_MusicToggle);
  else if (target == "sounds") Add(out, m->_SoundsToggle);
  else if (target == "low-effects") Add(out, m->_LowEffectsToggle);
}

/// Names an authored control for the target may carry.
std::vector<std::string> Aliases(const std::string& target) {
  std::vector<std::string> names{target};
  if (target == "close-ad") names.insert(names.end(), {"cancel-ad", "ad-close", "close-ad-window", "cancel-ad-window"});
  if (target == "close") names.insert(names.end(), {"back", "close-page"});
  if (target == "watch-ad") names.push_back("watch-ad-button");
  std::vector<std::string> out;
  for (const std::string& n : names) {
    const std::string base = Normalized(n);
    for (const char* suffix : {"", "button", "toggle", "switch", "tile"}) out.push_back(base + suffix);
  }
  return out;
}

/// Controls (buttons, toggles) whose object's name matches the target.
void Named(const std::string& target, std::vector<GameObject*>& out) {
  const std::vector<std::string> aliases = Aliases(target);
  for (Component* c : Scene::Current().components()) {
    auto* s = dynamic_cast<Selectable*>(c);
    if (!s) continue;
    const std::string name = Normalized(s->gameObject().name());
    for (const std::string& a : aliases)
      if (name == a) {
        out.push_back(&s->gameObject());
        break;
      }
  }
}

}  // namespace

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names{"restart", "watch-ad",     "close-ad", "like",  "settings",   "customization",
                                              "leaderboards", "close", "music",    "sounds", "low-effects"};
  return names;
}

GameObject* Find(const std::string& target) {
  std::vector<GameObject*> candidates;
  Configured(target, candidates);
  Named(target, candidates);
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
