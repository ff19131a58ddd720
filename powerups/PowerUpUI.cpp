#include "powerups/PowerUpUI.h"

#include "core/Color.h"
#include "core/MathUtil.h"
#include "platform/GameObject.h"
#include "platform/ui/Image.h"
#include "ui/InterfaceManager.h"

void PowerUpUI::OnCreated() {
  _ProgressImage = GetComponent<Image>();
  if (!_ProgressImage) _ProgressImage = &gameObject().AddComponent<Image>();
  Transform* first = transform().childCount() > 0 ? transform().GetChild(0) : nullptr;
  _Icon = first ? first->gameObject().GetComponent<Image>() : nullptr;
  gameObject().SetActive(false);
}

void PowerUpUI::Activate(float duration) {
  _ProgressImage->SetFillAmount(1);
  gameObject().SetActive(true);
  // The latest indicator goes last among its siblings.
  transform().SetAsLastSibling();
  StartRoutine(UIFadeIn());
  StartRoutine(UIProgressFill(duration));
}

void PowerUpUI::BeginDeavtivation() { StartRoutine(UIBlink()); }

// Every phase below applies its step, waits a frame, then tests i < 1: the first step always
// runs and the last lands on the end value through the lerp's clamp.
Routine PowerUpUI::UIFadeIn() {
  float i = 0;
  do {
    i += Time::deltaTime() * 2;
    if (_Icon) _Icon->SetColor(Math::Lerp(InterfaceManager::Transparent, Color::White(), i));
    co_await NextFrame{};
  } while (i < 1);
}

Routine PowerUpUI::UIProgressFill(float duration) {
  const float fromFill = _ProgressImage->fillAmount();
  const float rate = 1 / duration;
  float i = 0;
  do {
    if (Math::Approximately(_ProgressImage->fillAmount(), 0)) co_return;
    i += Time::deltaTime() * rate;
    _ProgressImage->SetFillAmount(Math::Lerp(fromFill, 0, i));
    co_await NextFrame{};
  } while (i < 1);
}

Routine PowerUpUI::UIBlink() {
  struct Phase {
    Color from, to;
    float rate;  ///< per second
  };
  const Color white = Color::White();
  const Color half = InterfaceManager::HalfTransparent;
  const Phase phases[] = {{white, half, 2},
                          {half, white, 2},
                          {white, half, 2},
                          {half, white, 2},
                          {white, InterfaceManager::Transparent, 1}};
  for (const Phase& phase : phases) {
    float i = 0;
    do {
      i += Time::deltaTime() * phase.rate;
      if (_Icon) _Icon->SetColor(Math::Lerp(phase.from, phase.to, i));
      co_await NextFrame{};
    } while (i < 1);
  }
  gameObject().SetActive(false);
}
