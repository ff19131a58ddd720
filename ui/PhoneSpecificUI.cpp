#include "ui/PhoneSpecificUI.h"

#include "platform/GameObject.h"
#include "platform/ui/RectTransform.h"

void PhoneSpecificUI::OnAttached() {
  if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}
