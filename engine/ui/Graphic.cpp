/*
 * Ensures a graphic has a RectTransform and lets the text setters raise _version only on a real
 * change, so an equal version means equal text and style.
 */
#include "platform/ui/Graphic.h"

#include "platform/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

// Relies on OnAttached having run, which adds the component dereferenced here.
RectTransform& Graphic::rectTransform() const { return *gameObject().GetComponent<RectTransform>(); }

void Graphic::OnAttached() {
  if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Text::SetText(std::string_view text) {
  if (text == _text) return;
  _text.assign(text);
  ++_version;
}

void Text::SetFontSize(float size) {
  if (size == _fontSize) return;
  _fontSize = size;
  ++_version;
}

void Text::SetAlignment(TextAnchor a) {
  if (a == _alignment) return;
  _alignment = a;
  ++_version;
}

void Text::SetBold(bool bold) {
  if (bold == _bold) return;
  _bold = bold;
  ++_version;
}

void Text::SetOverflow(TextOverflow overflow) {
  if (overflow == _overflow) return;
  _overflow = overflow;
  ++_version;
}

void Text::SetColor(Color c) {
  // Compared before the base setter runs; afterwards both colours would be equal.
  if (c == color()) return;
  Graphic::SetColor(c);
  ++_version;
}
