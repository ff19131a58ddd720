#include "app/sim/AdObserver.h"

#include "app/sim/SimOptions.h"
#include "platform/Settings.h"
#include "platform/VideoAdService.h"

namespace AdObserver {

void Observe(std::function<void(const std::string& placement, const char* result)> observer) {
  if (!observer) {
    VideoAdService::SetObserver({});
    return;
  }
  VideoAdService::SetObserver([observer = std::move(observer)](const std::string& placement, AdResult result) {
    const char* name = result == AdResult::Finished ? "Finished" : result == AdResult::Skipped ? "Skipped" : "Failed";
    observer(placement, name);
  });
}

bool IsShowing() { return VideoAdService::isShowing(); }

void Prepare(AdBehaviour behaviour) {
  Settings::Set(Settings::AdFailureRate, behaviour == AdBehaviour::Fail ? "1" : "0");
}

void Apply(AdBehaviour behaviour) {
  switch (behaviour) {
    case AdBehaviour::Fill: VideoAdService::SetMode(VideoAdService::Mode::Fill); break;
    case AdBehaviour::NoFill: VideoAdService::SetMode(VideoAdService::Mode::NoFill); break;
    case AdBehaviour::Fail: VideoAdService::SetMode(VideoAdService::Mode::Fail); break;
  }
}

}  // namespace AdObserver
