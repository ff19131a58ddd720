/*
 * Keeps each object's pose relative to its parent and works out world values on demand by walking
 * up the parents, so no world pose is cached here. World setters convert into the parent's space
 * and store the local result. Each pose setter also takes a fresh mark from the scene, which
 * poseMark uses to reveal changes anywhere up the chain.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <cmath>

#include "core/MathUtil.h"
#include "core/PortableMath.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {
Vector2 Rotate(Vector2 v, float degrees) {
  // Skips the trigonometry and returns the vector unaltered. Positive angles turn
  // counterclockwise: 90 degrees takes (1, 0) to about (0, 1).
  if (degrees == 0) return v;
  float r = degrees * Math::DegToRad;
  float c = PortableMath::Cos(r), s = PortableMath::Sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

Transform* Transform::parent() const { return _owner->parent() ? &_owner->parent()->transform() : nullptr; }

void Transform::NoteChanged() { _changed = _owner->scene().NextTransformMark(); }

void Transform::SetLocalPosition(Vector3 p) {
  _localPosition = p;
  NoteChanged();
}

void Transform::SetLocalRotation(float degrees) {
  _localRotation = degrees;
  NoteChanged();
}

void Transform::SetLocalScale(Vector3 s) {
  _localScale = s;
  NoteChanged();
}

std::uint64_t Transform::poseMark() const {
  std::uint64_t mark = _changed;
  // Setters mark only their own transform, so the ancestors are searched too; otherwise a moved
  // parent would go unnoticed by its children.
  for (const GameObject* o = _owner->parent(); o; o = o->parent()) mark = std::max(mark, o->transform()._changed);
  return mark;
}

Vector3 Transform::PointInParent(Vector3 local) const {
  // Scale, then rotate, then shift. With position (10, 0), rotation 90 and scale 2, the point (1,
  // 0) becomes (2, 0), (0, 2) and finally (10, 2). Depth is scaled and shifted but never rotated.
  Vector2 scaled = Rotate({local.x * _localScale.x, local.y * _localScale.y}, _localRotation);
  return {_localPosition.x + scaled.x, _localPosition.y + scaled.y, _localPosition.z + local.z * _localScale.z};
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  // PointInParent's steps, written out: this is the physics step's hottest walk.
  Vector2 scaled = Rotate({local.x * _localScale.x, local.y * _localScale.y}, _localRotation);
  Vector3 inParent{_localPosition.x + scaled.x, _localPosition.y + scaled.y,
                   _localPosition.z + local.z * _localScale.z};
  // Keep the arithmetic above equal to PointInParent: GetWorldPose climbs with that one and
  // position() with this one, and the two should agree.
  Transform* par = parent();
  return par ? par->TransformPoint(inParent) : inParent;
}

void Transform::GetWorldPose(Vector3& position, float& rotation, Vector3& scale) const {
  constexpr int kMaxDepth = 32;
  const Transform* chain[kMaxDepth];
  int n = 0;
  for (const Transform* t = this; t; t = t->parent()) {
    // Chains deeper than the fixed array fall back to the recursive getters.
    if (n == kMaxDepth) {
      position = this->position();
      rotation = this->rotation();
      scale = lossyScale();
      return;
    }
    chain[n++] = t;
  }
  // The position climbs from here; the rotation and scale are summed and multiplied from the
  // root down, as the recursive forms do (the order decides the rounding).
  Vector3 p = _localPosition;
  // Starts at the parent, because _localPosition is already expressed in the parent's space.
  for (int i = 1; i < n; ++i) p = chain[i]->PointInParent(p);
  float r = chain[n - 1]->_localRotation;
  Vector3 s = chain[n - 1]->_localScale;
  for (int i = n - 2; i >= 0; --i) {
    r = r + chain[i]->_localRotation;
    s = Vector3::Scale(s, chain[i]->_localScale);
  }
  position = p;
  rotation = r;
  scale = s;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Transform* par = parent();
  // Undoes TransformPoint from the root down, reversing the steps at each level: shift back,
  // rotate back, divide by scale. An axis with zero scale has no inverse and yields 0.
  Vector3 inParent = par ? par->InverseTransformPoint(world) : world;
  Vector2 d{inParent.x - _localPosition.x, inParent.y - _localPosition.y};
  d = Rotate(d, -_localRotation);
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(d.x, _localScale.x), div(d.y, _localScale.y), div(inParent.z - _localPosition.z, _localScale.z)};
}

Vector3 Transform::position() const {
  Transform* par = parent();
  return par ? par->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vector3 world) {
  Transform* par = parent();
  _localPosition = par ? par->InverseTransformPoint(world) : world;
  NoteChanged();
}

float Transform::rotation() const {
  Transform* par = parent();
  return par ? par->rotation() + _localRotation : _localRotation;
}

void Transform::SetRotation(float worldDegrees) {
  Transform* par = parent();
  // Angles simply add along the chain and are not wrapped. Under a parent at 30 degrees, a world
  // rotation of 90 is stored as 60.
  _localRotation = par ? worldDegrees - par->rotation() : worldDegrees;
  NoteChanged();
}

void Transform::SetPositionAndRotation(Vector3 world, float worldDegrees) {
  SetPosition(world);
  SetRotation(worldDegrees);
}

Vector3 Transform::lossyScale() const {
  Transform* par = parent();
  // Multiplies axis by axis and ignores rotation, so it is only approximate when a rotated child
  // sits under an unevenly scaled parent.
  return par ? Vector3::Scale(par->lossyScale(), _localScale) : _localScale;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  _owner->SetParent(parent ? &parent->gameObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const { return static_cast<int>(_owner->children().size()); }

Transform* Transform::GetChild(int index) const {
  auto& ch = _owner->children();
  return index >= 0 && index < static_cast<int>(ch.size()) ? &ch[index]->transform() : nullptr;
}

int Transform::GetSiblingIndex() const {
  GameObject* p = _owner->parent();
  if (!p) return 0;
  auto& ch = p->_children;
  return static_cast<int>(std::find(ch.begin(), ch.end(), _owner) - ch.begin());
}

void Transform::SetSiblingIndex(int index) {
  GameObject* p = _owner->parent();
  if (!p) return;
  auto& ch = p->_children;
  // Removed before clamping, so the index counts positions among the other siblings: moving A to 1
  // in A, B, C gives B, A, C.
  std::erase(ch, _owner);
  index = std::clamp(index, 0, static_cast<int>(ch.size()));
  ch.insert(ch.begin() + index, _owner);
}

// The huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
