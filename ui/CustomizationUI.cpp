#include "ui/CustomizationUI.h"

#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

void CustomizationUI::OnFirstFrame() {
  if (_PlayerTabButton) {
    _PlayerTabImage = _PlayerTabButton->GetComponent<Image>();
    _PlayerTabRect = _PlayerTabButton->GetComponent<RectTransform>();
  }
  if (_EnvironmentTabButton) {
    _EnvironmentTabImage = _EnvironmentTabButton->GetComponent<Image>();
    _EnvironmentTabRect = _EnvironmentTabButton->GetComponent<RectTransform>();
  }
  ToPlayerTab();
  // Only here: a tab switch keeps wherever the player had scrolled to.
  if (_ScrollView) _ScrollView->SetVerticalNormalizedPosition(1);
  if (_PlayerTabButton) _PlayerTabButton->onClick.Subscribe([this] { ToPlayerTab(); });
  if (_EnvironmentTabButton) _EnvironmentTabButton->onClick.Subscribe([this] { ToEnvironmentTab(); });
}

void CustomizationUI::ToPlayerTab() {
  if (_ScrollView) _ScrollView->SetContent(_PlayerTabView.get());
  Show(PlayerTab(), EnvironmentTab());
}

void CustomizationUI::ToEnvironmentTab() {
  if (_ScrollView) _ScrollView->SetContent(_EnvironmentTabView.get());
  Show(EnvironmentTab(), PlayerTab());
}

void CustomizationUI::Show(const Tab& shown, const Tab& other) {
  struct Look {
    const Tab& tab;
    bool active;
  };
  for (const Look& look : {Look{shown, true}, Look{other, false}}) {
    const Tab& t = look.tab;
    if (t.button) t.button->SetInteractable(!look.active);
    if (t.image) t.image->SetColor(look.active ? _ActiveTabColor : _InactiveTabColor);
    if (t.text) t.text->SetColor(look.active ? Color::White() : DisabledTextColor);
    if (t.rect)
      t.rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                        look.active ? ActiveTabHeight : InactiveTabHeight);
    if (t.view) t.view->gameObject().SetActive(look.active);
  }
}
