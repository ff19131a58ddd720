#include "online/LeaderboardsUI.h"

#include "platform/GameObject.h"
#include "ui/CanvasGroupHelper.h"

void LeaderboardsUI::OnCreated() { _CanvasGroupHelper = GetComponent<::CanvasGroupHelper>(); }

void LeaderboardsUI::FadeIn() {
  if (!_CanvasGroupHelper) _CanvasGroupHelper = GetComponent<::CanvasGroupHelper>();
  if (_CanvasGroupHelper) _CanvasGroupHelper->FadeIn();
}
