// Placeholder until the Box2D world lands: no bodies move, no contacts.
#include "engine/PhysicsWorld.h"

struct PhysicsWorld::Impl {};
PhysicsWorld::PhysicsWorld() = default;
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) {}
void PhysicsWorld::DispatchTriggers() {}
