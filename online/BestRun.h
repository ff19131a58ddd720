#pragma once
// The record of the run that set the player's best score: the game records its session from
// the start, keeps the record of a run that raised the best in the data folder (beside the
// preferences) when the run ends, and sends it with the upload of that best (field "run").
#include <functional>
#include <string>

class Engine;
struct SceneOptions;

namespace BestRun {

/// The kept record's file in the data folder.
constexpr const char* FileName = "best-run.fwrr";

/// Records the engine's session from now on: before the scene is built, then AfterScene.
void Begin(Engine& engine);
void AfterScene(const SceneOptions& options);
/// Stops recording (the engine is about to go).
void End();
/// While another run is watched, runs that end are not this session's: none is kept.
void Suspend(bool suspended);

/// At the end of a run: when this session's best rose to `bestPoints`, keeps its record.
void RunEnded(int bestPoints);
/// Called after a record was written to the data folder (the browser copies the folder to its
/// own storage then). Set once by the program, before any engine runs.
void SetKeptObserver(std::function<void()> observer);

/// The kept record as base64url when it proves `points` (empty otherwise).
std::string EncodedFor(int points);

/// Base64 with the URL alphabet and no padding.
std::string Base64Url(const std::string& bytes);

}  // namespace BestRun
