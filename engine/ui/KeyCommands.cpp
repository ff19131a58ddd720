#include "engine/ui/KeyCommands.h"

#include "engine/Engine.h"
#include "engine/RunTape.h"
#include "engine/services/QuitDialog.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiSystemWalk.h"
#include "platform/GameObject.h"
#include "platform/ui/KeyShortcut.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Ui.h"

namespace {
// A panel fading in or out above this opacity counts as shown: its controls are what the
// player sees and would tap.
constexpr float kVisibleAlpha = 0.5f;

bool HasCommand(const GameObject& o, const std::string& command) {
  for (const auto& c : o.components())
    if (auto* k = dynamic_cast<const KeyShortcut*>(c.get()); k && k->enabled() && k->command == command) return true;
  return false;
}
}  // namespace

KeyCommands::KeyCommands() = default;
KeyCommands::~KeyCommands() = default;

KeyCommands& KeyCommands::Get() { return Engine::Current().keys(); }

KeyCommands* KeyCommands::IfExists() { return Engine::HasCurrent() ? &Engine::Current().keys() : nullptr; }

void KeyCommands::Queue(std::string command) { _queued.push_back(std::move(command)); }

void KeyCommands::ThroughTape(RunTape& tape) { tape.Keys(_queued); }

void KeyCommands::Dispatch() {
  // A control's handler may queue more (nothing does today); those wait for the next frame.
  _running.swap(_queued);
  for (const std::string& command : _running) Carry(command);
  _running.clear();
}

Selectable* KeyCommands::TopmostVisible(const std::string& command) {
  UiSystem* ui = UiSystem::IfExists();
  if (!ui) return nullptr;
  Selectable* found = nullptr;
  // Back to front: the last match is the one drawn on top.
  ui->Walk([&](const UiNode& node) {
    if (node.alpha < kVisibleAlpha) return false;
    if (node.interactable && node.blocksRaycasts && HasCommand(*node.object, command))
      if (Selectable* s = node.object->GetComponent<Selectable>(); s && s->IsInteractable()) found = s;
    return true;
  });
  return found;
}

Selectable* KeyCommands::Anywhere(const std::string& command) {
  UiSystem* ui = UiSystem::IfExists();
  if (!ui) return nullptr;
  for (Selectable* s : ui->selectables())
    if (s->enabled() && s->interactable() && HasCommand(s->gameObject(), command)) return s;
  return nullptr;
}

void KeyCommands::Carry(const std::string& command) {
  if (command == "back") {
    if (Selectable* s = TopmostVisible("back")) {
      s->Press();
      return;
    }
    // Nothing to close: leaving the game is the only way back, and it is asked first.
    if (!_quit) _quit = std::make_unique<QuitDialog>();
    _quit->Show();
  } else if (command == "confirm") {
    if (Selectable* s = TopmostVisible("confirm")) s->Press();
  } else if (command == "music") {
    if (Selectable* s = Anywhere("music")) s->Press();
  }
}
