#include "level/ScreenColliders.h"

#include "level/InstantDeath.h"
#include "level/ObstacleManager.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Screen.h"

void ScreenColliders::OnCreated() {
  GameObject* frame[4];  // top, bottom, right, left
  for (GameObject*& o : frame) {
    o = &GameObject::Create("");
    o->AddComponent<BoxCollider2D>();
  }
  for (GameObject* o : frame) {
    o->SetParent(&gameObject(), true);
    o->SetLayer(DeathColliderLayer);
  }
  GameObject& top = *frame[0];
  GameObject& bottom = *frame[1];
  GameObject& right = *frame[2];
  GameObject& left = *frame[3];

  // The frame needs a camera on its object; the measurements come from the scene's main one.
  if (!GetComponent<Camera>()) gameObject().AddComponent<Camera>();
  Camera* camera = Camera::main();
  // Only x and y are compared: the view is flat, depth does not move a converted point.
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  const Vector2 origin = camera->ScreenToWorldPoint({0, 0, 0}).XY();
  const float halfW = 0.5f * Vector2::Distance(origin, camera->ScreenToWorldPoint({w, 0, 0}).XY());
  const float halfH = 0.5f * Vector2::Distance(origin, camera->ScreenToWorldPoint({0, h, 0}).XY());
  s_Size = {halfW, halfH};

  const Vector3 pos = transform().position();
  s_HorizontalEdge = {pos.x - halfW, pos.x + halfW};

  bottom.transform().SetLocalScale({halfW * 2, ColliderWidth, 1});
  top.transform().SetLocalScale({halfW * 2, ColliderWidth, 1});
  const float sideHeight = (halfH + ColliderWidth + TriggerOffset) * 2;
  left.transform().SetLocalScale({ColliderWidth, sideHeight, 1});
  right.transform().SetLocalScale({ColliderWidth, sideHeight, 1});

  top.transform().SetPosition({pos.x, pos.y + halfH + 0.5f * top.transform().lossyScale().y + TriggerOffset, 0});
  bottom.transform().SetPosition({pos.x, pos.y - halfH - 0.5f * bottom.transform().lossyScale().y - TriggerOffset, 0});
  right.transform().SetPosition({s_HorizontalEdge->y + 0.5f * right.transform().lossyScale().x, pos.y, 0});
  left.transform().SetPosition({s_HorizontalEdge->x - 0.5f * left.transform().lossyScale().x, pos.y, 0});

  ObstacleManager::SetInitialNextY(top.transform().position().y - TriggerOffset);
  s_Size = s_Size.get() * 2;

  top.AddComponent<InstantDeath>();
  bottom.AddComponent<InstantDeath>();
}
