#include "engine/services/LoginDialog.h"

#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"

namespace {
constexpr Color kCard{0.09f, 0.1f, 0.16f, 1};
constexpr Color kSocialBlue{0.26f, 0.4f, 0.7f, 1};

Text& Label(GameObject& parent, const std::string& text, float size, Vector2 pos, Vector2 box, bool bold) {
  GameObject& o = Ui::CreateElement("Label", &parent);
  auto& rt = *o.GetComponent<RectTransform>();
  rt.anchoredPosition = pos;
  rt.sizeDelta = box;
  Text& t = o.AddComponent<Text>();
  t.SetText(text);
  t.SetFontSize(size);
  t.SetBold(bold);
  t.SetAlignment(TextAnchor::MiddleCenter);
  return t;
}

Button& AddButton(GameObject& parent, const std::string& name, const std::string& text, Vector2 pos, Color color) {
  GameObject& o = Ui::CreateElement(name, &parent);
  auto& rt = *o.GetComponent<RectTransform>();
  rt.anchoredPosition = pos;
  rt.sizeDelta = {640, 120};
  Image& bg = o.AddComponent<Image>();
  bg.sprite = ContentLibrary::Sprite("panel");
  bg.SetColor(color);
  Button& b = o.AddComponent<Button>();
  Label(o, text, 52, {0, 0}, {640, 120}, true).raycastTarget = false;
  return b;
}
}  // namespace

bool LoginDialog::isShowing() const { return _root && _root->activeSelf(); }

void LoginDialog::Build(const std::vector<std::string>& users) {
  GameObject& canvas = Ui::CreateCanvas("SocialLogin", 900);
  _root = &canvas;
  GameObject& backdrop = Ui::CreateElement("Backdrop", &canvas);
  backdrop.GetComponent<RectTransform>()->Stretch();
  backdrop.AddComponent<Image>().SetColor({0, 0, 0, 0.7f});

  float height = 420 + 150.0f * static_cast<float>(users.size());
  GameObject& card = Ui::CreateElement("Card", &canvas);
  card.GetComponent<RectTransform>()->sizeDelta = {860, height};
  Image& cardImage = card.AddComponent<Image>();
  cardImage.sprite = ContentLibrary::Sprite("panel");
  cardImage.SetColor(kCard);

  float top = height / 2;
  Label(card, "Log in", 72, {0, top - 90}, {800, 100}, true);
  Label(card, "Choose a sandbox account", 40, {0, top - 170}, {800, 60}, false).SetColor({1, 1, 1, 0.7f});
  float y = top - 290;
  for (const std::string& user : users) {
    Button& b = AddButton(card, "User " + user, user, {0, y}, kSocialBlue);
    b.onClick.Subscribe([this, user] { Close(user); });
    y -= 150;
  }
  Button& cancel = AddButton(card, "Cancel", "Cancel", {0, y - 10}, {1, 1, 1, 0.12f});
  cancel.onClick.Subscribe([this] { Close(std::nullopt); });
}

void LoginDialog::Show(const std::vector<std::string>& users, Answer answer) {
  if (!_root) Build(users);
  _answer = std::move(answer);
  _root->SetActive(true);
}

void LoginDialog::Close(std::optional<std::string> name) {
  _root->SetActive(false);
  Answer answer = std::move(_answer);
  _answer = nullptr;
  if (answer) answer(std::move(name));
}
