#include "engine/services/LoginDialog.h"

#include "engine/services/OverlayWidgets.h"
#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/ui/KeyShortcut.h"

namespace {
constexpr Color kSocialBlue{0.26f, 0.4f, 0.7f, 1};

}  // namespace

bool LoginDialog::isShowing() const { return _root && _root->activeSelf(); }

void LoginDialog::Build(const std::vector<std::string>& users) {
  GameObject& canvas = Ui::CreateCanvas("SocialLogin", 900);
  _root = &canvas;
  OverlayWidgets::AddBackdrop(canvas, {0, 0, 0, 0.7f});

  float height = 420 + 150.0f * static_cast<float>(users.size());
  GameObject& card = Ui::CreateElement("Card", &canvas);
  card.GetComponent<RectTransform>()->sizeDelta = {860, height};
  Image& cardImage = card.AddComponent<Image>();
  cardImage.sprite = ContentLibrary::Sprite("panel");
  cardImage.SetColor(OverlayWidgets::CardColor);

  float top = height / 2;
  OverlayWidgets::AddLabel(card, "Title", "Log in", 72, {0, top - 90}, {800, 100}, Color::White(), true);
  OverlayWidgets::AddLabel(card, "Hint", "Choose a sandbox account", 40, {0, top - 170}, {800, 60}, {1, 1, 1, 0.7f},
                           false);
  float y = top - 290;
  for (const std::string& user : users) {
    Button& b = OverlayWidgets::AddButton(card, "User " + user, user, {0, y}, {640, 120}, kSocialBlue);
    b.onClick.Subscribe([this, user] { Close(user); });
    y -= 150;
  }
  Button& cancel = OverlayWidgets::AddButton(card, "Cancel", "Cancel", {0, y - 10}, {640, 120}, {1, 1, 1, 0.12f});
  cancel.gameObject().AddComponent<KeyShortcut>("back");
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
