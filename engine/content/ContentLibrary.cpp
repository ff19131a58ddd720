// Placeholder library: plain shapes and silence until the generators land.
#include "platform/Content.h"

#include <map>

SpriteRef ContentLibrary::Sprite(const std::string& name) {
  static std::map<std::string, SpriteRef> cache;
  auto& s = cache[name];
  if (!s) {
    auto sp = std::make_shared<::Sprite>();
    sp->name = name;
    sp->pixelWidth = sp->pixelHeight = 1;
    sp->pixels = {255, 255, 255, 255};
    s = sp;
  }
  return s;
}

AudioClipRef ContentLibrary::Clip(const std::string& name) {
  static std::map<std::string, AudioClipRef> cache;
  auto& c = cache[name];
  if (!c) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->samples.assign(441, 0.0f);
    c = clip;
  }
  return c;
}
