#include "level/ObstaclePart.h"

void ObstaclePart::OnLeftView() {
  if (BecameInvisible.HasSubscribers()) BecameInvisible.Raise();
}
