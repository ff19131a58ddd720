#include "engine/services/OverlayWidgets.h"

#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"

namespace OverlayWidgets {

Text& AddLabel(GameObject& parent, const std::string& name, const std::string& text, float size, Vector2 position,
               Vector2 box, Color color, bool bold) {
  GameObject& o = Ui::CreateElement(name, &parent);
  auto& rt = *o.GetComponent<RectTransform>();
  rt.anchoredPosition = position;
  rt.sizeDelta = box;
  Text& t = o.AddComponent<Text>();
  t.SetText(text);
  t.SetFontSize(size);
  t.SetColor(color);
  t.SetAlignment(TextAnchor::MiddleCenter);
  t.SetBold(bold);
  return t;
}

Image& AddPill(GameObject& o, Vector2 box, Color color) {
  Image& bg = o.AddComponent<Image>();
  // Round ends: the pill's corners drawn half the box's height (UiDrawList scales them).
  bg.sprite = ContentLibrary::Sprite("pill");
  bg.sliced = true;
  bg.sliceBorder = box.y * 0.5f;
  bg.SetColor(color);
  return bg;
}

Button& AddButton(GameObject& parent, const std::string& name, const std::string& caption, Vector2 position,
                  Vector2 box, Color color) {
  GameObject& o = Ui::CreateElement(name, &parent);
  auto& rt = *o.GetComponent<RectTransform>();
  rt.anchoredPosition = position;
  rt.sizeDelta = box;
  AddPill(o, box, color);
  Button& b = o.AddComponent<Button>();
  AddLabel(o, "Label", caption, 52, {0, 0}, box, Color::White(), true).raycastTarget = false;
  return b;
}

void AddBackdrop(GameObject& canvas, Color color) {
  GameObject& backdrop = Ui::CreateElement("Backdrop", &canvas);
  backdrop.GetComponent<RectTransform>()->Stretch();
  backdrop.AddComponent<Image>().SetColor(color);
}

}  // namespace OverlayWidgets
