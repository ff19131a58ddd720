#include "app/sim/OffscreenCamera.h"

#include "engine/services/BackendModule.h"

std::unique_ptr<OffscreenCamera> OffscreenCamera::Load(std::string& error) {
  auto* entry = BackendModule::Entry<OffscreenCameraEntry>("offscreen", error);
  if (!entry) return nullptr;
  return std::unique_ptr<OffscreenCamera>(entry());
}
