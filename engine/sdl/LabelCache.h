#pragma once
// One texture per text label, rendered white (the colour is a tint at draw time) and rendered
// again only when the label's text, size, weight or wrap width changes.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ui/Text.h"

class FontLibrary;

class LabelCache {
 public:
  LabelCache(SDL_Renderer* renderer, FontLibrary& fonts);
  LabelCache(const LabelCache&) = delete;
  LabelCache& operator=(const LabelCache&) = delete;
  ~LabelCache();

  struct Label {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  ///< pixels
  };
  /// The label owned by `owner`. `version` changes whenever the owner's text, size or colour
  /// may have changed; while it is unchanged nothing is compared. `wrapWidth` 0 = one line;
  /// `align` places wrapped lines: 0 left, 1 centre, 2 right. `overflow` other than Wrap keeps
  /// the text on one line of at most `wrapWidth` (see TextOverflow). Characters the font lacks
  /// show as a replacement mark.
  Label Get(const void* owner, std::uint64_t version, std::string_view text, int pixelSize, bool bold,
            int wrapWidth = 0, int align = 0, TextOverflow overflow = TextOverflow::Wrap);
  /// Frees labels not drawn for a while (owners that went away or stopped showing).
  void EndFrame();
  void Clear();
  /// Renders since creation (tests check that unchanged labels are not re-rendered).
  std::uint64_t renderCount() const { return _renders; }
  std::size_t size() const { return _entries.size(); }

 private:
  struct Entry {
    std::uint64_t version = 0;
    std::string text;
    int size = 0;
    bool bold = false;
    int wrap = 0;
    int align = 0;
    TextOverflow overflow = TextOverflow::Wrap;
    Label label;
    std::uint64_t lastUsed = 0;
  };
  void Render(Entry& e);

  SDL_Renderer* _renderer;
  FontLibrary& _fonts;
  std::unordered_map<const void*, Entry> _entries;
  std::uint64_t _frame = 0;
  std::uint64_t _renders = 0;
};
