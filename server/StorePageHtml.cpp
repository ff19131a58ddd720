#include "server/StorePageHtml.h"

namespace flarewisp::server {

std::string StorePageHtml(bool withWebBuild) {
  std::string page =
      "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Flare Wisp</title>\n"
      "<style>body{margin:0;padding:2em 1.5em;background:#0b1020;color:#dfe7f5;font:18px/1.5 sans-serif}"
      "h1{font-size:1.8em;margin:0 0 .4em}a{color:#ffd98a}</style>\n"
      "</head>\n<body>\n<h1>Flare Wisp</h1>\n"
      "<p>Flick a ball of light up an endless shaft while the camera climbs ever faster.</p>\n"
      "<p>Thank you for playing! This local service has no store to rate the game in.</p>\n";
  if (withWebBuild) page += "<p><a href=\"/\">Play Flare Wisp in the browser</a></p>\n";
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace flarewisp::server
