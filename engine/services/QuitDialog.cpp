#include "engine/services/QuitDialog.h"

#include "engine/Engine.h"
#include "engine/services/OverlayWidgets.h"
#include "platform/Content.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/ui/KeyShortcut.h"

namespace {
constexpr Color kQuit{1, 0.478f, 0.176f, 1};
}  // namespace

bool QuitDialog::isShowing() const { return _root && _root->activeSelf(); }

void QuitDialog::Build() {
  // Above the house ad and the login dialog: the question is about leaving all of it.
  GameObject& canvas = Ui::CreateCanvas("Quit Question", 950);
  _root = &canvas;
  OverlayWidgets::AddBackdrop(canvas, {0, 0, 0, 0.7f});

  GameObject& card = Ui::CreateElement("Card", &canvas);
  card.GetComponent<RectTransform>()->sizeDelta = {860, 620};
  Image& cardImage = card.AddComponent<Image>();
  cardImage.sprite = ContentLibrary::Sprite("panel");
  cardImage.SetColor(OverlayWidgets::CardColor);

  OverlayWidgets::AddLabel(card, "Title", "Leave the game?", 72, {0, 170}, {800, 100}, Color::White(), true);
  Button& quit = OverlayWidgets::AddButton(card, "Quit", "Quit", {0, -40}, {640, 120}, kQuit);
  quit.gameObject().AddComponent<KeyShortcut>("confirm");
  quit.onClick.Subscribe([&engine = card.scene().engine()] { engine.RequestQuit(); });
  Button& stay =
      OverlayWidgets::AddButton(card, "Keep Playing", "Keep playing", {0, -190}, {640, 120}, {1, 1, 1, 0.12f});
  stay.gameObject().AddComponent<KeyShortcut>("back");
  stay.onClick.Subscribe([this] { Hide(); });
}

void QuitDialog::Show() {
  if (isShowing()) return;
  if (!_root) Build();
  _root->SetActive(true);
  _savedTimeScale = Time::timeScale();
  Time::SetTimeScale(0);
}

void QuitDialog::Hide() {
  if (!isShowing()) return;
  _root->SetActive(false);
  // Unless something else (an ad that ended meanwhile) has set the time scale since.
  if (Time::timeScale() == 0) Time::SetTimeScale(_savedTimeScale);
}
