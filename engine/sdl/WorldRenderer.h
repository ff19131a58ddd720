#pragma once
// Draws the world: every visible sprite and trail, by sorting layer and order, through the main
// camera's orthographic view.
#include <SDL.h>

#include <vector>

#include "platform/Drawing2D.h"

class TextureCache;

/// Maps world units to target pixels (origin top-left, y down) for one camera view.
struct WorldToPixels {
  Rect view;
  float width = 1, height = 1;
  SDL_FPoint operator()(Vector2 world) const {
    return {(world.x - view.xMin) / view.width() * width, (view.yMax - world.y) / view.height() * height};
  }
  /// Pixels per world unit.
  float scale() const { return height / view.height(); }
};

class WorldRenderer {
 public:
  explicit WorldRenderer(TextureCache& textures);

  /// Clears the current target to the camera's background and draws the drawings listed.
  /// `width`×`height` is the current target's size in pixels; `now` is game time (trails).
  void Draw(SDL_Renderer* renderer, const std::vector<Renderer*>& drawings, const Camera* camera, int width, int height,
            double now);
  /// Drawings drawn by the last Draw (after culling).
  int drawnLastFrame() const { return _drawn; }

 private:
  void DrawSprite(SDL_Renderer* renderer, const SpriteRenderer& sprite, const WorldToPixels& map);
  void DrawTrail(SDL_Renderer* renderer, const TrailRenderer& trail, const WorldToPixels& map, double now);
  void DrawRing(SDL_Renderer* renderer, const RingRenderer& ring, const WorldToPixels& map);
  void DrawGradient(SDL_Renderer* renderer, const GradientRenderer& gradient, const WorldToPixels& map);
  void DrawParticles(SDL_Renderer* renderer, const ParticleRenderer& particles, const WorldToPixels& map);
  /// An annulus from angle a0 to a1 (radians, clockwise from the top) into _vertices/_indices.
  void AddArc(Vector2 centre, float inner, float outer, float a0, float a1, SDL_Color c, const WorldToPixels& map);

  TextureCache& _textures;
  std::vector<Renderer*> _order;
  std::vector<SDL_Vertex> _vertices;
  std::vector<int> _indices;
  int _drawn = 0;
};
