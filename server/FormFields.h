#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace flarewisp::server {

/// Fields of an "application/x-www-form-urlencoded" body, decoded to raw bytes.
/// Names are unique: a body that repeats a name is rejected, because which copy wins
/// would otherwise be a guess.
class FormFields {
 public:
  /// Parses a whole body. Returns nothing and sets `error` when the body is malformed
  /// (bad percent escape, repeated name, empty name, too many fields).
  static std::optional<FormFields> Parse(std::string_view body, std::string& error);

  /// The decoded value of `name`, or nothing when the body did not carry it.
  std::optional<std::string_view> Get(std::string_view name) const;

  std::size_t Size() const { return _fields.size(); }

  /// Upper bound on the number of fields in one body.
  static constexpr std::size_t MaxFields = 64;

 private:
  std::map<std::string, std::string, std::less<>> _fields;
};

/// Decodes "%XX" escapes to bytes, and "+" to a space when `plusIsSpace`. False on a broken escape.
bool PercentDecode(std::string_view in, std::string& out, bool plusIsSpace);

/// Decodes one form component: "+" is a space, "%XX" a byte. False on a broken escape.
bool DecodeFormComponent(std::string_view in, std::string& out);

}  // namespace flarewisp::server
