/*
 * Turns the JSON text of a touch script into a list of typed events, checking each one before
 * adding it. The loader reads the whole file into memory, hands the text to the parser and puts
 * the path in front of the reason when parsing fails. Parsing stops at the first bad event, and
 * the events accepted before it stay in the output.
 */
#include "app/sim/SimScript.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {
using nlohmann::json;

// A missing key or a non-number, such as a quoted "1.5", leaves out unchanged.
bool Number(const json& e, const char* key, double& out) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_number()) return false;
  out = it->get<double>();
  return std::isfinite(out);
}
}  // namespace

bool ParseSimScript(const std::string& text, SimScript& out, std::string& error) {
  // The false turns exceptions off, so malformed text comes back as a discarded value.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return (error = "script is not valid JSON"), false;
  // The object test must come first, since indexing an array by a string key throws.
  if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array())
    return (error = "script needs an object with an \"events\" array"), false;
  // Earlier contents survive a failure above this point, but not one below it.
  out.events.clear();
  std::size_t index = 0;
  for (const json& e : doc["events"]) {
    const std::string where = "script event " + std::to_string(index++);
    if (!e.is_object()) return (error = where + " is not an object"), false;
    SimScriptEvent ev;
    if (!Number(e, "t", ev.t) || ev.t < 0) return (error = where + " needs a time \"t\" of 0 or more seconds"), false;
    auto type = e.find("type");
    if (type == e.end() || !type->is_string()) return (error = where + " needs a \"type\""), false;
    const std::string kind = type->get<std::string>();
    if (kind == "down")
      ev.kind = SimScriptEvent::Kind::Down;
    else if (kind == "move")
      ev.kind = SimScriptEvent::Kind::Move;
    else if (kind == "up")
      ev.kind = SimScriptEvent::Kind::Up;
    else if (kind == "cancel")
      ev.kind = SimScriptEvent::Kind::Cancel;
    else if (kind == "tap")
      ev.kind = SimScriptEvent::Kind::Tap;
    else
      return (error = where + " has an unknown type '" + kind + "' (down, move, up, cancel, tap)"), false;

    if (auto finger = e.find("finger"); finger != e.end()) {
      // The range is tested as long long because 4294967296 narrowed to int first would typically
      // become 0 and pass. A finger of 2.0 is refused as not an integer.
      if (!finger->is_number_integer() || finger->get<long long>() < 0 || finger->get<long long>() > 9)
        return (error = where + " needs a \"finger\" from 0 to 9"), false;
      ev.finger = finger->get<int>();
    }
    // For the other kinds, x and y are ignored, even when malformed.
    if (ev.kind == SimScriptEvent::Kind::Down || ev.kind == SimScriptEvent::Kind::Move) {
      double x = 0, y = 0;
      if (!Number(e, "x", x) || !Number(e, "y", y))
        return (error = where + " (" + kind + ") needs numbers \"x\" and \"y\" in pixels"), false;
      // Positions are single floats from here on; beyond their range they would become infinite.
      constexpr double kLargest = std::numeric_limits<float>::max();
      if (std::fabs(x) > kLargest || std::fabs(y) > kLargest)
        return (error = where + " (" + kind + ") has \"x\" or \"y\" beyond the range of positions"), false;
      ev.x = static_cast<float>(x);
      ev.y = static_cast<float>(y);
    }
    if (ev.kind == SimScriptEvent::Kind::Tap) {
      auto target = e.find("target");
      if (target == e.end() || !target->is_string() || target->get<std::string>().empty())
        return (error = where + " (tap) needs a \"target\" control name"), false;
      ev.target = target->get<std::string>();
    }
    out.events.push_back(std::move(ev));
  }
  return true;
}

bool LoadSimScript(const std::string& path, SimScript& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return (error = "cannot read script " + path), false;
  std::ostringstream text;
  // An empty file gives an empty string here, which the parser rejects as invalid JSON.
  text << in.rdbuf();
  if (!ParseSimScript(text.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}
