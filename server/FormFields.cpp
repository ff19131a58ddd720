#include "server/FormFields.h"

namespace flarewisp::server {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool PercentDecode(std::string_view in, std::string& out, bool plusIsSpace) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= in.size()) return false;
      const int hi = HexValue(in[i + 1]);
      const int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

bool DecodeFormComponent(std::string_view in, std::string& out) { return PercentDecode(in, out, true); }

std::optional<FormFields> FormFields::Parse(std::string_view body, std::string& error) {
  FormFields form;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) {
      if (end == body.size()) break;
      continue;  // "a=1&&b=2" and a trailing "&" are harmless
    }
    const std::size_t eq = pair.find('=');
    std::string name;
    std::string value;
    if (!DecodeFormComponent(pair.substr(0, eq), name) ||
        (eq != std::string_view::npos && !DecodeFormComponent(pair.substr(eq + 1), value))) {
      error = "malformed form body: bad percent escape";
      return std::nullopt;
    }
    if (name.empty()) {
      error = "malformed form body: field without a name";
      return std::nullopt;
    }
    if (form._fields.size() >= MaxFields) {
      error = "malformed form body: too many fields";
      return std::nullopt;
    }
    if (!form._fields.emplace(std::move(name), std::move(value)).second) {
      error = "malformed form body: repeated field";
      return std::nullopt;
    }
    if (end == body.size()) break;
  }
  return form;
}

std::optional<std::string_view> FormFields::Get(std::string_view name) const {
  const auto it = _fields.find(name);
  if (it == _fields.end()) return std::nullopt;
  return std::string_view(it->second);
}

}  // namespace flarewisp::server
