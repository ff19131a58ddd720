#pragma once
// Moves between a Box2D body and its object's transform.
#include "platform/Physics2D.h"

class Transform;
struct b2BodyDef;
class b2World;

/// Pose of the transform in world units and radians, for a b2BodyDef.
void FillBodyPose(b2BodyDef& def, const Transform& t);
/// Records that the body and the transform agree now.
void RecordSync(const b2Body& body, const Transform& t, BodySync2D& sync);
/// Before a step: moves the body to its transform when the game moved the transform.
/// Returns whether the body was moved.
bool PullTransform(b2Body& body, const Transform& t, BodySync2D& sync);
/// PullTransform for a static body that is put away: sync takes the pose the body would have.
bool PullAway(const Transform& t, BodySync2D& sync);
/// After a step: writes the body's pose to the transform when the simulation moved it; keeps z,
/// and keeps the transform's rotation when the body did not turn.
void PushTransform(const b2Body& body, Transform& t, BodySync2D& sync);
/// Wakes the sleeping bodies whose fixtures overlap body's. Box2D leaves a sleeping body alone
/// when a static or kinematic body is teleported or reshaped onto it: no contact of two
/// inactive bodies is updated, so a moving trigger would never reach a resting body.
/// `anyAsleep` false: the caller knows that no enabled body that can move sleeps (the query
/// would wake nobody, and it only reads the world).
void WakeOverlapping(b2World& world, b2Body& body, bool anyAsleep = true);
