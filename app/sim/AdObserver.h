#pragma once
// Every outcome of the ad service, as text. Kept apart from the game's headers, which name the
// outcomes with their own enumeration.
#include <functional>
#include <string>

enum class AdBehaviour;

namespace AdObserver {
/// Receives the placement and "Failed", "Skipped" or "Finished"; an empty function removes it.
void Observe(std::function<void(const std::string& placement, const char* result)> observer);
/// Makes the stand-in fill, never fill, or fail every show. Call after the scene is built (the
/// game initialises the service at creation, which resets it).
void Apply(AdBehaviour behaviour);
/// A house ad is playing (the game stands still until it ends).
bool IsShowing();
/// Settings read when the service is initialised: failing shows must fail from the start.
void Prepare(AdBehaviour behaviour);
}  // namespace AdObserver
