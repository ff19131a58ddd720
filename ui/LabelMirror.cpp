#include "ui/LabelMirror.h"

#include "platform/GameObject.h"
#include "platform/ui/Text.h"

void LabelMirror::OnFrame() {
  if (!Source) return;
  // Compared first: no copy of the text in a frame where nothing changed.
  if (Text* own = GetComponent<Text>(); own && own->text() != Source->text()) own->SetText(Source->text());
}
