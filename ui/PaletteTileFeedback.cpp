#include "ui/PaletteTileFeedback.h"

#include <cmath>

#include "core/NumberText.h"
#include "game/GameManager.h"
#include "game/PlayerPalette.h"
#include "platform/GameObject.h"
#include "platform/SceneStatic.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/PlayerPaletteUI.h"

std::string PaletteTileFeedback::MissingText(int missing) const {
  if (missing == 1) return _MissingOneText;
  return FormatComposite(_MissingFormat, {FormatN0(missing)});
}

void PaletteTileFeedback::OnFirstFrame() {
  _tile = GetComponent<PlayerPaletteUI>();
  _rect = GetComponent<RectTransform>();
  if (Button* button = GetComponent<Button>()) button->onClick.Subscribe([this] { OnClicked(); });
}

void PaletteTileFeedback::OnClicked() {
  if (!_tile || _tile->IsBought() || !_tile->Palette()) return;
  const int missing = _tile->Palette()->Price() - GameManager::Coins();
  if (missing <= 0) return;
  if (_Message) {
    _Message->SetText(MissingText(missing));
    StartRoutine(ShowMessage());
  }
  if (!_shaking) StartRoutine(Shake());
}

// A swing that dies away, back exactly where it started.
Routine PaletteTileFeedback::Shake() {
  if (!_rect) co_return;
  _shaking = true;
  _restX = _rect->anchoredPosition.x;
  for (float t = 0; t < ShakeSeconds; t += Time::unscaledDeltaTime()) {
    const float fade = 1 - t / ShakeSeconds;
    _rect->anchoredPosition.x = _restX + ShakeDistance * fade * std::sin(t * 2 * 3.14159265f * 9);
    co_await NextFrame{};
  }
  _rect->anchoredPosition.x = _restX;
  _shaking = false;
}

Routine PaletteTileFeedback::ShowMessage() {
  Text* message = _Message;
  Color c = message->color();
  c.a = 1;
  message->SetColor(c);
  // A tap on another tile restarts the wait: the newest message is the one that stays.
  static SceneStatic<std::uint64_t> latest{0};
  const std::uint64_t mine = latest = latest + 1;
  for (float t = 0; t < MessageSeconds; t += Time::unscaledDeltaTime()) co_await NextFrame{};
  for (float t = 0; t < MessageFadeSeconds && mine == latest; t += Time::unscaledDeltaTime()) {
    c.a = 1 - t / MessageFadeSeconds;
    message->SetColor(c);
    co_await NextFrame{};
  }
  if (mine == latest) {
    c.a = 0;
    message->SetColor(c);
  }
}
