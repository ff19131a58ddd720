#pragma once

class Engine;

/// Builds the authored game scene in `engine` on the in-memory preferences (any open store is
/// closed first, so no test reads another's) and runs its first step.
void BuildSceneForTest(Engine& engine);
