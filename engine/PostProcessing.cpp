/*
 * Volumes enlist with their engine while attached; the earliest attached still present is the
 * active one, and without an engine or volume there is none.
 */
#include "platform/PostProcessing.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"

PostProcessVolume* PostProcessVolume::active() {
  if (!Engine::HasCurrent()) return nullptr;
  const auto& volumes = Engine::Current().postProcessVolumes();
  return volumes.empty() ? nullptr : volumes.front();
}
void PostProcessVolume::OnAttached() { engine().postProcessVolumes().push_back(this); }
void PostProcessVolume::OnDetaching() { std::erase(engine().postProcessVolumes(), this); }
