#pragma once
#include <memory>
#include <string>

#include "platform/Component.h"

/// Settings of the world's post-processing. The low profile turns everything off.
struct PostProcessProfile {
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<PostProcessProfile>(FieldOf("bloom", &PostProcessProfile::bloom),
                                          FieldOf("bloomThreshold", &PostProcessProfile::bloomThreshold),
                                          FieldOf("bloomIntensity", &PostProcessProfile::bloomIntensity),
                                          FieldOf("vignette", &PostProcessProfile::vignette),
                                          FieldOf("vignetteIntensity", &PostProcessProfile::vignetteIntensity));
  }
  std::string name;
  bool bloom = false;
  /// Brightness (0..1) above which pixels glow.
  float bloomThreshold = 0.6f;
  float bloomIntensity = 0.8f;
  bool vignette = false;
  /// Darkening at the corners, 0..1.
  float vignetteIntensity = 0.35f;
};
using PostProcessProfileRef = std::shared_ptr<const PostProcessProfile>;

/// The volume whose profile the renderer applies to the world layer.
class PostProcessVolume : public ComponentOf<PostProcessVolume> {
 public:
  PostProcessVolume() = default;
  PostProcessVolume(const PostProcessVolume&) = default;
  PostProcessProfileRef profile;
  static PostProcessVolume* active();

 protected:
  void OnAttached() override;
  void OnDetaching() override;
};
