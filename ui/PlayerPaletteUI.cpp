#include "ui/PlayerPaletteUI.h"

#include <string>

#include "core/MathUtil.h"
#include "game/GameManager.h"
#include "game/PaletteRecords.h"
#include "game/PlayerPalette.h"
#include "game/PreferenceKeys.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/SceneStatic.h"
#include "platform/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {
/// Preference key of the worn palette's name.

PlayerPaletteUI*& SelectedTile() {
  static SceneStatic<PlayerPaletteUI*> selected{nullptr};
  return selected.get();
}
}  // namespace

PlayerPaletteUI::~PlayerPaletteUI() {
  // A destroyed tile (a scene torn down) must not stay the one that the next selection resets.
  if (SelectedTile() == this) SelectedTile() = nullptr;
}

PlayerPaletteUI* PlayerPaletteUI::Selected() { return SelectedTile(); }

void PlayerPaletteUI::SetSelected(PlayerPaletteUI* tile) {
  if (tile == SelectedTile()) return;
  if (PlayerPaletteUI* previous = SelectedTile()) previous->SetIsActivated(false);
  SelectedTile() = tile;
  if (tile) tile->SetIsActivated(true);
}

void PlayerPaletteUI::OnFirstFrame() {
  _TileImage = GetComponent<Image>();
  _TileButton = GetComponent<Button>();
  SetIsBought(_Palette && Preferences::GetInt(_Palette->name(), 0) == 1);
  if (_TileButton) _TileButton->onClick.Subscribe([this] { OnClicked(); });
  if (_TileImage) _TileImage->SetEnabled(false);

  if (_IsBought) {
    if (Preferences::GetString(PreferenceKeys::PlayerPalette, PaletteRecords::DefaultPlayerPaletteName) ==
        _Palette->name())
      SetSelected(this);
    return;
  }
  if (_Price && _Palette) _Price->SetText(std::to_string(_Palette->Price()));
}

void PlayerPaletteUI::OnEnabled() {
  // Shown again (a tab switch hid the view): the pulse starts over from the small size.
  if (!_IsActivated) return;
  StopAllRoutines();
  StartRoutine(DollyAnimation());
}

void PlayerPaletteUI::SetIsBought(bool bought) {
  _IsBought = bought;
  // The unbought look is the authored one; only buying changes what the tile shows.
  if (!bought) return;
  if (_Foreground && _Palette) {
    _Foreground->sprite = _Palette->UISprite();
    _Foreground->SetColor(_Palette->SpriteColor());
  }
  if (_Price)
    if (GameObject* container = _Price->gameObject().parent()) container->SetActive(false);
  if (_UnboughtMark) _UnboughtMark->SetActive(false);
}

void PlayerPaletteUI::SetIsActivated(bool activated) {
  _IsActivated = activated;
  if (activated) {
    if (_TileImage) _TileImage->SetEnabled(true);
    GameManager::SetPlayerPalette(_Palette);
    if (_Palette) Preferences::SetString(PreferenceKeys::PlayerPalette, _Palette->name());
    StopAllRoutines();  // one pulse, even when activated twice
    StartRoutine(DollyAnimation());
    return;
  }
  StopAllRoutines();
  if (_TileImage) _TileImage->SetEnabled(false);
  SetForegroundScale(1);
}

void PlayerPaletteUI::Activate() { SetSelected(this); }

void PlayerPaletteUI::OnClicked() {
  if (_IsBought) {
    if (!_IsActivated) SetSelected(this);
    return;
  }
  // Too few coins: ignored, without a message or a sound.
  if (_Palette && GameManager::Coins() >= _Palette->Price()) Buy();
}

void PlayerPaletteUI::Buy() {
  if (!_Palette) return;
  GameManager::SetCoins(GameManager::Coins() - _Palette->Price());
  Preferences::SetInt(_Palette->name(), 1);
  SetIsBought(true);
  SetSelected(this);
}

void PlayerPaletteUI::SetForegroundScale(float s) {
  if (_Foreground) _Foreground->transform().SetLocalScale({s, s, s});
}

Routine PlayerPaletteUI::DollyAnimation() {
  for (;;) {
    float i = 0;
    do {
      i += DollyAnimationRate * Time::deltaTime();
      SetForegroundScale(Math::Lerp(DollyMinimumScale, 1, i));
      co_await NextFrame{};
    } while (i < 1);
    i = 0;
    do {
      i += DollyAnimationRate * Time::deltaTime();
      SetForegroundScale(Math::Lerp(1, DollyMinimumScale, i));
      co_await NextFrame{};
    } while (i < 1);
  }
}
