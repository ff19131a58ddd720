#pragma once
#include "game/GameState.h"
#include "platform/Component.h"

class Text;

/// Coaching for a new player's first runs, which otherwise end a second after the first hop
/// with nothing said: "Flick again!" over the shaft whenever the light starts to fall, gone at
/// the next touch or after a moment, and on the run-over card of a very short run one line on
/// why it ended. Once a run has lasted CoachedSeconds the player has found the rhythm: the
/// preference NewcomerCoached is set and no line shows again. The score and its rules are not
/// touched.
class NewcomerCoach : public ComponentOf<NewcomerCoach> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<NewcomerCoach>(FieldOf("flickLine", &NewcomerCoach::_FlickLine),
                                     FieldOf("runLine", &NewcomerCoach::_RunLine));
  }
  NewcomerCoach() = default;
  NewcomerCoach(const NewcomerCoach&) = default;

  /// Playing time (game seconds) after which a player needs no coaching.
  static constexpr float CoachedSeconds = 20;
  /// Runs shorter than this get their reason on the run-over card.
  static constexpr float ShortRunSeconds = 6;
  /// How long the falling line stays unless a touch dismisses it first.
  static constexpr float FlickLineSeconds = 2.5f;
  /// Downward speed (world units per second) from which the light counts as falling.
  static constexpr float FallingSpeed = 0.2f;
  static constexpr const char* FlickAgainText = "Flick again!";
  static constexpr const char* FellBelowText = "The light fell below the view: flick again as it drops";
  static constexpr const char* FlewAboveText = "The light flew above the view: a shorter pull throws softer";

  /// The HUD's line shown while the light falls (optional).
  Ref<Text> _FlickLine;
  /// The run-over card's line on why a short run ended (optional).
  Ref<Text> _RunLine;

  void OnFirstFrame() override;
  void OnFrame() override;

  /// True once the player has had a run of CoachedSeconds (read from the preferences).
  static bool Coached();

 private:
  void ShowFlickLine(bool shown);
  void ShowRunLine(const char* text);
  void RunEnded();

  ::GameState _state = ::GameState::NotStarted;
  bool _coached = false;
  bool _falling = false;
  bool _flickShown = false;
  double _runStartedAt = 0;
  double _flickShownAt = 0;
};
