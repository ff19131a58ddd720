#include "powerups/GravityModPowerUp.h"

#include "platform/GameObject.h"
#include "platform/Physics2D.h"

void GravityModPowerUp::Activate() {
  Physics2D::SetGravity(_Gravity);
  gameObject().SetActive(false);
}

void GravityModPowerUp::Deactivate() { Physics2D::SetGravity(Gravity); }
