#pragma once
#include <string>

#include "platform/Component.h"

/// Opens one screen of the interface in the first frame, as the game would, so that it can be
/// looked at without playing up to it (screenshots of each screen). Apart from "play", which
/// plays one scripted run (a throw, the death, a tap on restart), nothing is stored: the
/// screens are shown through the interface manager, not by a run.
class PanelPreview : public ComponentOf<PanelPreview> {
 public:
  PanelPreview() = default;
  PanelPreview(const PanelPreview&) = default;

  /// See IsInterfacePanelName.
  std::string Panel;

  void OnFrame() override;

 private:
  void PlayThrow();

  bool _done = false;
  int _frame = 0;
  int _deadFrames = 0;
};
