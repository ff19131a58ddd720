#pragma once
#include <cstdint>
#include <vector>

#include "core/Vector.h"

class GameObject;

/// Position, rotation about z (degrees) and scale of an object, relative to its parent.
/// World values are derived through the parent chain.
class Transform {
 public:
  explicit Transform(GameObject& owner) : _owner(&owner) {}

  GameObject& gameObject() const { return *_owner; }
  Transform* parent() const;

  Vector3 localPosition() const { return _localPosition; }
  void SetLocalPosition(Vector3 p);
  /// Rotation about the axis out of the screen, in degrees, counter-clockwise.
  float localRotation() const { return _localRotation; }
  void SetLocalRotation(float degrees);
  Vector3 localScale() const { return _localScale; }
  void SetLocalScale(Vector3 s);

  Vector3 position() const;
  void SetPosition(Vector3 world);
  float rotation() const;
  void SetRotation(float worldDegrees);
  void SetPositionAndRotation(Vector3 world, float worldDegrees);
  /// Product of the scales down the parent chain (ignores skew from rotated parents).
  Vector3 lossyScale() const;
  /// position(), rotation() and lossyScale() in one walk up the parents (the same values).
  void GetWorldPose(Vector3& position, float& rotation, Vector3& scale) const;

  /// The latest change of this transform or of a parent's (local values set, parent changed), as
  /// the scene marks them: while it stays the same, so do position(), rotation() and lossyScale().
  std::uint64_t poseMark() const;

  /// Local point to world point.
  Vector3 TransformPoint(Vector3 local) const;
  /// World point to a point local to this transform.
  Vector3 InverseTransformPoint(Vector3 world) const;

  /// Reparents; with worldPositionStays the world placement is kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const;
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();

 private:
  friend class GameObject;
  /// A point of this transform's space in its parent's.
  Vector3 PointInParent(Vector3 local) const;
  void NoteChanged();
  GameObject* _owner;
  std::uint64_t _changed = 0;
  Vector3 _localPosition{};
  float _localRotation = 0;
  Vector3 _localScale{1, 1, 1};
};
