#pragma once
#include "core/Event.h"
#include "platform/Component.h"
#include "ui/FadeState.h"

class CanvasGroup;

/// A panel that fades in and out over fadeDuration (after delay) and takes touches only while
/// fully shown. The object carries a CanvasGroup (one is added when missing). A repeated request
/// is ignored; a request in the other direction stops the running fade where it is and fades
/// back from there. Every fade runs its progress from 0 to 1, so it lasts fadeDuration whatever
/// opacity it starts from; only a fade whose target is already reached ends early.
class CanvasGroupHelper : public ComponentOf<CanvasGroupHelper> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<CanvasGroupHelper>(FieldOf("fadeDuration", &CanvasGroupHelper::fadeDuration).Range(0.1, 5),
                                         FieldOf("delay", &CanvasGroupHelper::delay).Range(0, 5),
                                         FieldOf("group", &CanvasGroupHelper::_Group));
  }
  CanvasGroupHelper() = default;

  /// Raised when a fade-in completes.
  Event<> OnFadeIn;
  /// Raised when a fade-out completes.
  Event<> OnFadeOut;

  /// Time for one fade's progress to run from 0 to 1, seconds (0.1 to 5).
  float fadeDuration = 0.2f;
  /// Wait before a fade starts to change the opacity, seconds of scaled time (0 to 5).
  float delay = 0;

  /// The panel group on the same object.
  CanvasGroup* Group() const { return _Group.get(); }
  ::FadeState FadeState() const { return _FadeState; }
  /// The group's current opacity, 0 to 1.
  float alpha() const;

  /// Fades to full opacity, then makes the panel take touches.
  void FadeIn();
  /// Fades to zero opacity, then lets touches through.
  void FadeOut();
  /// Stops any fade and sets the opacity at once (clamped to 0..1); the state and the two
  /// flags stay as they were.
  void SetAlpha(float alpha);

  void OnCreated() override;

 protected:
  void OnAttached() override;

 private:
  Routine Fade(float target, bool fadingIn);
  void FadeInCompleted();
  void FadeOutCompleted();
  CanvasGroup& EnsureGroup();

  Ref<CanvasGroup> _Group;
  ::FadeState _FadeState = ::FadeState::FadedIn;
};
