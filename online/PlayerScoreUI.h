#pragma once
#include <cstddef>
#include <string>

#include "platform/Component.h"
#include "platform/Drawing2D.h"

class Button;
class RawImage;
class Text;

/// One row of the leaderboard: place, name, score and the player's profile picture, which the
/// row downloads itself whenever its user id changes.
class PlayerScoreUI : public ComponentOf<PlayerScoreUI> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<PlayerScoreUI>(FieldOf("place", &PlayerScoreUI::_Place),
                                     FieldOf("picture", &PlayerScoreUI::_Picture),
                                     FieldOf("name", &PlayerScoreUI::_Name), FieldOf("score", &PlayerScoreUI::_Score),
                                     FieldOf("playMark", &PlayerScoreUI::_PlayMark));
  }
  PlayerScoreUI() = default;
  /// A copy keeps the configured labels and picture display (remapped into a copied hierarchy)
  /// and the current player; a download still due is due for the copy as well.
  PlayerScoreUI(const PlayerScoreUI&) = default;

  /// The largest picture reply accepted, bytes; a square profile picture is a few kilobytes.
  static constexpr std::size_t MaxPictureBytes = 512 * 1024;
  /// Pictures wider or taller than this are refused before decoding, pixels.
  static constexpr int MaxPictureSide = 1024;

  /// Shows n in the "n0" number format.
  void SetPlace(int place);
  const std::string& UserID() const { return _UserID; }
  /// A different id (ordinal comparison; a fresh row has no id, which differs from empty text) makes the row fetch that
  /// player's picture at its next physics step; the same id does nothing, so a reload fetches nothing again.
  void SetUserID(const std::string& id);
  void SetName(const std::string& name);
  /// Shows n in the "n0" number format, points.
  void SetScore(int score);
  /// The play mark is shown exactly when the row's player has a run to watch.
  void SetHasRun(bool hasRun);
  bool HasRun() const { return _hasRun; }
  /// The picture the picture display shows (null before the first download).
  SpriteRef ProfilePicture() const;
  void SetProfilePicture(SpriteRef picture);

  /// The address of the picture of UserID().
  const std::string& ImageLink() const { return _ImageLink; }
  /// A picture download is due at the next physics step.
  bool TextureAwaiting() const { return _TextureAwaiting; }

  void OnPhysicsStep() override;
  void OnEnabled() override;

  // Configured fields.
  Ref<Text> _Place;
  Ref<RawImage> _Picture;
  Ref<Text> _Name;
  Ref<Text> _Score;
  /// Optional: tapped to watch the run of the row's best (shown only when there is one).
  Ref<Button> _PlayMark;

 private:
  Routine GetTexture();

  bool _TextureAwaiting = false;
  /// Downloads started and not finished; hiding the row ends them unfinished.
  int _downloadsRunning = 0;
  std::string _ImageLink;
  std::string _UserID;
  /// False until the first id is set: no id yet is not the same as an empty one.
  bool _hasUserID = false;
  bool _hasRun = false;
};
