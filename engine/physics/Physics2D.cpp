#include "platform/Physics2D.h"

#include "engine/Engine.h"
#include "engine/physics/PhysicsWorld.h"

Vector2 Physics2D::gravity() { return Engine::Current().physics().gravity(); }

void Physics2D::SetGravity(Vector2 g) { Engine::Current().physics().SetGravity(g); }

void Physics2D::SetLayerCollision(int a, int b, bool collide) {
  Engine::Current().physics().SetLayerCollision(a, b, collide);
}

bool Physics2D::GetLayerCollision(int a, int b) { return Engine::Current().physics().GetLayerCollision(a, b); }
