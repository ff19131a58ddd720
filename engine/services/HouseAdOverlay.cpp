#include "engine/services/HouseAdOverlay.h"

#include <cmath>
#include <string>

#include "engine/services/OverlayWidgets.h"
#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/VideoAdService.h"
#include "platform/ui/KeyShortcut.h"

namespace {
// A full-screen ad hides the game behind it entirely, as a real one would.
constexpr Color kBackdrop{0.02f, 0.02f, 0.05f, 1};
constexpr Color kAccent{1, 0.4784f, 0.1765f, 1};
}  // namespace

void HouseAdOverlay::Build() {
  GameObject& canvas = Ui::CreateCanvas("HouseAd", 1000);
  _root = &canvas;
  OverlayWidgets::AddBackdrop(canvas, kBackdrop);  // takes every touch while the ad plays

  GameObject& orb = Ui::CreateElement("Orb", &canvas);
  orb.GetComponent<RectTransform>()->anchoredPosition = {0, 260};
  orb.GetComponent<RectTransform>()->sizeDelta = {360, 360};
  Image& glow = orb.AddComponent<Image>();
  glow.sprite = ContentLibrary::Sprite("glow_disc");
  glow.SetColor({1, 0.85f, 0.55f, 1});
  glow.raycastTarget = false;

  OverlayWidgets::AddLabel(canvas, "Title", "Flare Wisp", 120, {0, -20}, {1000, 160}, kAccent, true);
  OverlayWidgets::AddLabel(canvas, "Pitch", "Flick the light. Outrun the dark.", 52, {0, -150}, {1000, 90},
                           Color::White(), false);
  OverlayWidgets::AddLabel(canvas, "Badge", "Ad", 40, {-440, 880}, {140, 70}, {1, 1, 1, 0.6f}, true);
  _countdown = &OverlayWidgets::AddLabel(canvas, "Countdown", "", 48, {0, -700}, {1000, 80}, {1, 1, 1, 0.8f}, false);

  _skip = &OverlayWidgets::AddButton(canvas, "Skip", "Skip", {0, -820}, {420, 120}, {1, 1, 1, 0.15f});
  _skipObject = &_skip->gameObject();
  // Esc skips too, once the button can be tapped.
  _skipObject->AddComponent<KeyShortcut>("back");
  _skip->onClick.Subscribe([] { VideoAdService::Skip(); });
  _skipLabel = _skipObject->GetComponentInChildren<Text>(true);
}

void HouseAdOverlay::Prepare() {
  if (_root) return;
  Build();
  Hide();
}

void HouseAdOverlay::Show(bool skippable, double secondsLeft) {
  if (!_root) Build();
  _skippable = skippable;
  _shownSeconds = -1;
  _root->SetActive(true);
  _skipObject->SetActive(skippable);
  Update(secondsLeft, false);
}

void HouseAdOverlay::Update(double secondsLeft, bool canSkip) {
  if (!_root) return;
  int seconds = static_cast<int>(std::ceil(secondsLeft));
  if (seconds == _shownSeconds && canSkip == _shownCanSkip) return;
  _shownSeconds = seconds;
  _shownCanSkip = canSkip;
  _countdown->SetText(_skippable ? "Ad ends in " + std::to_string(seconds) : "Reward in " + std::to_string(seconds));
  if (_skippable) {
    int untilSkip =
        static_cast<int>(std::ceil(VideoAdService::SkipAfter - (VideoAdService::SkippableLength - secondsLeft)));
    _skipLabel->SetText(canSkip ? "Skip" : "Skip in " + std::to_string(untilSkip > 0 ? untilSkip : 1));
    _skip->SetInteractable(canSkip);
  }
}

void HouseAdOverlay::Hide() {
  if (_root) _root->SetActive(false);
}
