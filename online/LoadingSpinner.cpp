#include "online/LoadingSpinner.h"

#include <cmath>

#include "platform/FrameScheduler.h"
#include "platform/Transform.h"

void LoadingSpinner::OnFrame() {
  Transform& t = transform();
  t.SetLocalRotation(std::fmod(t.localRotation() + Speed * Time::unscaledDeltaTime(), 360.0f));
}
