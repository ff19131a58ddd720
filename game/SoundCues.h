#pragma once
// Sounds the game's own events earn beyond the ones their owners play: a fanfare for a new best
// score, on the shared sound-effect player.
#include "platform/Audio.h"
#include "platform/Component.h"

class SoundCues : public ComponentOf<SoundCues> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<SoundCues>(FieldOf("highScoreAudio", &SoundCues::_HighScoreAudio).Asset("high_score"));
  }
  AudioClipRef _HighScoreAudio;

  void OnFirstFrame() override;
};
