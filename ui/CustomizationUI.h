#pragma once
#include "core/Color.h"
#include "platform/Component.h"
#include "platform/NotCopied.h"

class Button;
class Image;
class RectTransform;
class ScrollRect;
class Text;

/// The customization page's tab switcher: the player tab (the palette tiles) and the
/// environment tab share one scroll view, whose content is the shown tab's view. The shown
/// tab's button stands taller, takes the active colour and ignores taps.
class CustomizationUI : public ComponentOf<CustomizationUI> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<CustomizationUI>(FieldOf("activeTabColor", &CustomizationUI::_ActiveTabColor),
                                       FieldOf("inactiveTabColor", &CustomizationUI::_InactiveTabColor),
                                       FieldOf("scrollView", &CustomizationUI::_ScrollView),
                                       FieldOf("playerTabButton", &CustomizationUI::_PlayerTabButton),
                                       FieldOf("playerTabText", &CustomizationUI::_PlayerTabText),
                                       FieldOf("playerTabView", &CustomizationUI::_PlayerTabView),
                                       FieldOf("environmentTabButton", &CustomizationUI::_EnvironmentTabButton),
                                       FieldOf("environmentTabText", &CustomizationUI::_EnvironmentTabText),
                                       FieldOf("environmentTabView", &CustomizationUI::_EnvironmentTabView));
  }
  /// Label colour of the tab that is not shown.
  static constexpr Color DisabledTextColor{1, 1, 1, 0.3f};
  /// Heights of the shown and the other tab's button, layout units of the tabs' parent.
  static constexpr float ActiveTabHeight = 50;
  static constexpr float InactiveTabHeight = 40;

  CustomizationUI() = default;
  CustomizationUI(const CustomizationUI&) = default;

  void OnFirstFrame() override;

  // Configured fields.
  Ref<ScrollRect> _ScrollView;
  Color _ActiveTabColor = Color::White();
  Color _InactiveTabColor{0, 0, 0, 1};
  Ref<Button> _PlayerTabButton;
  Ref<Text> _PlayerTabText;
  Ref<RectTransform> _PlayerTabView;
  Ref<Button> _EnvironmentTabButton;
  Ref<Text> _EnvironmentTabText;
  Ref<RectTransform> _EnvironmentTabView;

 private:
  friend class CustomizationUITestAccess;
  struct Tab {
    Button* button;
    Image* image;
    Text* text;
    RectTransform* rect;
    RectTransform* view;
  };
  void ToPlayerTab();
  void ToEnvironmentTab();
  void Show(const Tab& shown, const Tab& other);
  Tab PlayerTab() const {
    return {_PlayerTabButton.get(), _PlayerTabImage, _PlayerTabText.get(), _PlayerTabRect, _PlayerTabView.get()};
  }
  Tab EnvironmentTab() const {
    return {_EnvironmentTabButton.get(), _EnvironmentTabImage, _EnvironmentTabText.get(), _EnvironmentTabRect,
            _EnvironmentTabView.get()};
  }

  // The tab buttons' parts are the original's objects: a copy finds its own at its first frame.
  NotCopied<RectTransform*> _PlayerTabRect;
  NotCopied<RectTransform*> _EnvironmentTabRect;
  NotCopied<Image*> _PlayerTabImage;
  NotCopied<Image*> _EnvironmentTabImage;
};
