#pragma once
#include "core/Event.h"
#include "platform/Component.h"

class Image;

/// A countdown drawn as a filled image that empties linearly over _Duration seconds of scaled
/// time, then raises OnTimerFinished. The object carries an Image (one is added when missing);
/// its fill method is configured on the image.
class TimedProgress : public ComponentOf<TimedProgress> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<TimedProgress>(FieldOf("duration", &TimedProgress::_Duration),
                                     FieldOf("fillImage", &TimedProgress::_FillImage));
  }
  TimedProgress() = default;
  /// A copy keeps the duration only; its listeners belong to the original's scene wiring.

  /// The image whose fill shows the time left.
  Image* FillImage() const { return _FillImage.get(); }

  /// Length of the countdown, seconds.
  float _Duration = 5;
  /// Raised once when the countdown reaches its end; listeners are bound by the scene.
  Event<> OnTimerFinished;

  /// Fills the image and starts the countdown. A countdown still running is replaced, so every
  /// Restart finishes at most once.
  void Restart();

  void OnCreated() override;

 protected:
  void OnAttached() override;

 private:
  Routine Fill(float target);
  Image& EnsureImage();

  Ref<Image> _FillImage;
};
