#pragma once
#include <string>

namespace flarewisp::server {

/// The service's own store page for the game: what the rate button opens when the game plays
/// against this service. It links to the browser build when the service serves one.
std::string StorePageHtml(bool withWebBuild);

}  // namespace flarewisp::server
