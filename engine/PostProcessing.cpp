#include "platform/PostProcessing.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<PostProcessVolume*>& Volumes() {
  static std::vector<PostProcessVolume*> v;
  return v;
}
}  // namespace

PostProcessVolume* PostProcessVolume::active() { return Volumes().empty() ? nullptr : Volumes().front(); }
void PostProcessVolume::OnAttached() { Volumes().push_back(this); }
void PostProcessVolume::OnDetaching() { std::erase(Volumes(), this); }
