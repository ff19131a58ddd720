/*
 * Answers the engine's questions about folders and links through SDL, returning an empty string
 * when a folder cannot be found.
 */
#include "engine/sdl/SdlHostSystem.h"

#include <SDL.h>

std::string SdlHostSystem::PreferenceFolder(const char* organization, const char* application) {
  char* path = SDL_GetPrefPath(organization, application);
  if (!path) return {};
  // Copied because SDL allocated the path and it must be released with SDL_free.
  std::string folder = path;
  SDL_free(path);
  return folder;
}

std::string SdlHostSystem::ProgramFolder() {
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::string folder = base;
  SDL_free(base);
  return folder;
}

// `error` is written only on failure.
bool SdlHostSystem::OpenUrl(const std::string& url, std::string& error) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  error = SDL_GetError();
  return false;
}

void SdlHostSystem::Use() {
  static SdlHostSystem host;
  HostSystem::Set(&host);
}
