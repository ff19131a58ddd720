#include "scene/FieldJson.h"

#include "platform/AppServices.h"

namespace FieldJson {

const nlohmann::json& Section::Empty() {
  static const nlohmann::json empty = nlohmann::json::object();
  return empty;
}

}  // namespace FieldJson

namespace FieldJson::detail {

void Problem(const Context& ctx, std::string_view key, const nlohmann::json& value, std::string_view wants) {
  std::string line = "Content";
  if (!ctx.where.empty()) line += " (" + std::string(ctx.where) + ")";
  line += ": \"" + std::string(key) + "\" wants " + std::string(wants) + ", not " +
          value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "; it keeps its value";
  AppServices::Log(line);
}

std::string WordList(std::span<const FieldWord> words) {
  std::string list;
  for (const FieldWord& w : words) list += (list.empty() ? "\"" : ", \"") + std::string(w.word) + "\"";
  return list;
}

std::string Within(std::string_view where, std::string_view key, std::size_t index) {
  std::string within = where.empty() ? std::string(key) : std::string(where) + ", " + std::string(key);
  if (index != std::string_view::npos) within += "[" + std::to_string(index) + "]";
  return within;
}

bool NumbersOf(const nlohmann::json& v, std::size_t min, std::size_t max, float (&out)[4], std::size_t& count) {
  if (!v.is_array() || v.size() < min || v.size() > max) return false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  count = v.size();
  return true;
}

}  // namespace FieldJson::detail
