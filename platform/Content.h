#pragma once
// Generated content: every picture and sound is drawn or synthesised in code, when first used or
// ahead of it.
#include <string>

#include "platform/Audio.h"
#include "platform/Drawing2D.h"

/// Looks up generated sprites and clips by name. Unknown names give a plain white unit square
/// (sprites) or a short silence (clips), never null. A sprite's pixels are drawn on first use
/// (Sprite::Pixels: when a renderer first shows it) unless PrepareAll drew them ahead.
///
/// Sprites: "glow_disc" (soft glowing disc), "square" (unit square), "rounded_bar", "ring" (for
/// radial fills), "dot", "panel" (rounded panel background), "rounded_panel" (nine-slice, its
/// borders are its corner radius), "pill" (nine-slice disc: a button's two round ends), "switch_on",
/// "switch_off",
/// icons "icon_settings", "icon_trophy", "icon_palette", "icon_play", "icon_heart", "icon_close",
/// "icon_lock", "icon_coin", "icon_gravity", "icon_score", "icon_stamina", "icon_star", "icon_person".
/// Clips: "throw", "coin", "death", "stage_up", "resurrect", "click", "powerup", "powerup_end",
/// "high_score", "music" (a loop with layers that build; made on a worker thread, see
/// AudioClip::made and MadeClip).
class ContentLibrary {
 public:
  static SpriteRef Sprite(const std::string& name);
  static AudioClipRef Clip(const std::string& name);
  /// Starts making every sprite (pixels drawn) and clip listed above on a few worker threads, so that start-up
  /// does it while the window opens; a later request takes the one made (the same as made on
  /// request), or makes it itself when no worker has started it yet. Main thread; calling it
  /// again does nothing.
  static void PrepareAll();
  /// Waits for everything PrepareAll started, and stops making the music if it is not done (the
  /// program is ending: a later request makes it again). A program calls it before it returns,
  /// so no worker is still making content at exit.
  static void FinishPreparing();
  /// Starts making, on a worker thread, what is made in the background (the music, if asked
  /// for): the desktop calls it once its first frame is shown, so the making does not compete
  /// with the start. Until then (and headless) it is made when first waited for.
  static void StartBackgroundMaking();
  /// From now on a sound asked for is made on its first play, or ahead by MakeOneSoundAhead,
  /// instead of at once (the clip asked for is a promise of it, see AudioClip::made): a page,
  /// which has no worker threads, shows its first frame without synthesising every effect
  /// first. What a sound is once made does not change. Main thread, before the scene is built.
  static void MakeSoundsOnFirstUse();
  /// Makes one sound that was asked for and is not made yet; false when none is left.
  static bool MakeOneSoundAhead();
};
