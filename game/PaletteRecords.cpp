#include "game/PaletteRecords.h"

#include "platform/SceneStatic.h"

namespace {
std::vector<std::unique_ptr<PlayerPalette>>& Players() {
  static SceneStatic<std::vector<std::unique_ptr<PlayerPalette>>> records;
  return records;
}
std::vector<std::unique_ptr<EnvironmentPalette>>& Environments() {
  static SceneStatic<std::vector<std::unique_ptr<EnvironmentPalette>>> records;
  return records;
}
}  // namespace

PlayerPalette& PaletteRecords::AddPlayerPalette(std::string name, const PlayerPaletteDef& def) {
  Players().push_back(std::make_unique<PlayerPalette>(std::move(name), def));
  return *Players().back();
}

EnvironmentPalette& PaletteRecords::AddEnvironmentPalette(std::string name) {
  Environments().push_back(std::make_unique<EnvironmentPalette>(std::move(name)));
  return *Environments().back();
}

const std::vector<std::unique_ptr<PlayerPalette>>& PaletteRecords::PlayerPalettes() { return Players(); }

const std::vector<std::unique_ptr<EnvironmentPalette>>& PaletteRecords::EnvironmentPalettes() { return Environments(); }

const PlayerPalette* PaletteRecords::FindPlayerPalette(const std::string& name) {
  for (auto& p : Players())
    if (p->name() == name) return p.get();
  return nullptr;
}

const EnvironmentPalette* PaletteRecords::FindEnvironmentPalette(const std::string& name) {
  for (auto& p : Environments())
    if (p->name() == name) return p.get();
  return nullptr;
}
