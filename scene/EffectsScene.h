#pragma once
// The shaft's own visuals around the game: the light's ring, glow and short trail, the backdrop
// (stage gradient and parallax motes) and the feedback effects, from the "backdrop" and
// "effects" sections of content/game.json. Everything is made here, at load; nothing in play.
#include <nlohmann/json.hpp>

class GameObject;
class Player;
class ShaftEffects;
class ShaftBackdrop;

struct EffectsScene {
  ShaftEffects* effects = nullptr;
  ShaftBackdrop* backdrop = nullptr;
};

/// `canvas` is the interface's canvas (the stage banner and the best label go there) and `hud`
/// the HUD panel (its coin counter bumps); either may be null.
EffectsScene BuildEffectsScene(GameObject& cameraObject, Player& player, GameObject* canvas, GameObject* hud,
                               const nlohmann::json& game);
