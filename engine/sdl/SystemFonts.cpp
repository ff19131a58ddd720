/*
 * Asks fontconfig for the font file that best fits a family and weight, or finds nothing when
 * built without it.
 */
#include "engine/sdl/SystemFonts.h"

#include <strings.h>

#ifdef FLAREWISP_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

std::string SystemFonts::Match(const std::string& family, bool bold, bool exactFamily) {
#ifdef FLAREWISP_HAVE_FONTCONFIG
  // A configuration of its own, loaded with the fonts on each call and destroyed at the end, so
  // lookups are costly.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string path;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // SDL_ttf reads TrueType and OpenType outlines only.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must precede FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* file = nullptr;
    FcChar8* found = nullptr;
    // Only the match's first family name is compared, ignoring case: "arial" accepts "Arial" but
    // no substitute.
    const bool familyOk = !exactFamily || (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
                                           strcasecmp(reinterpret_cast<const char*>(found), family.c_str()) == 0);
    // The string belongs to `match`, so it is copied into `path` before the pattern is destroyed.
    if (familyOk && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return path;
#else
  (void)family;
  (void)bold;
  (void)exactFamily;
  return {};
#endif
}
