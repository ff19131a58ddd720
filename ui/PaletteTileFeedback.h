#pragma once
// What a palette tile answers when its look costs more coins than the player has: the tile shakes
// and the page says how many coins are missing. Listens to the same button as the tile; the
// purchase itself stays the tile's.
#include <string>

#include "platform/Component.h"
#include "platform/FrameScheduler.h"
#include "platform/Ref.h"

class PlayerPaletteUI;
class RectTransform;
class Text;

class PaletteTileFeedback : public ComponentOf<PaletteTileFeedback> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<PaletteTileFeedback>(FieldOf("message", &PaletteTileFeedback::_Message));
  }
  /// How long the shake lasts, seconds, and how far it swings, reference units.
  static constexpr float ShakeSeconds = 0.4f;
  static constexpr float ShakeDistance = 18;
  /// How long the message stays before it fades, and its fade, seconds.
  static constexpr float MessageSeconds = 1.6f;
  static constexpr float MessageFadeSeconds = 0.4f;

  /// The page's message line, shared by every tile.
  Ref<Text> _Message;
  /// {0} is the number of coins missing.
  std::string _MissingFormat = "You need {0} more coins";
  std::string _MissingOneText = "You need 1 more coin";

  /// The message for `missing` coins.
  std::string MissingText(int missing) const;
  bool IsShaking() const { return _shaking; }

  void OnFirstFrame() override;

 private:
  void OnClicked();
  Routine Shake();
  Routine ShowMessage();

  PlayerPaletteUI* _tile = nullptr;
  RectTransform* _rect = nullptr;
  bool _shaking = false;
  float _restX = 0;
};
