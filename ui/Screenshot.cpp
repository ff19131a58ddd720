#include "ui/Screenshot.h"

#include <fmt/format.h>

#include "platform/AppServices.h"
#include "platform/GameObject.h"
#include "platform/Screen.h"

std::string Screenshot::Folder() {
  const char sep = AppServices::PathSeparator();
  const std::string absolute = fmt::format("{0}{3}..{3}Screenshots{3}{1}x{2}", AppServices::DataFolder(),
                                           Screen::width(), Screen::height(), sep);
  if (!AppServices::DirectoryExists(absolute)) AppServices::CreateDirectories(absolute);
  return fmt::format("Screenshots{2}{0}x{1}", Screen::width(), Screen::height(), sep);
}

void Screenshot::OnCreated() { gameObject().RemoveComponent(*this); }
