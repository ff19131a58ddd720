#include "core/NumberText.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <optional>

#include "core/Utf8.h"

namespace {
std::optional<Culture>& CurrentCultureSlot() {
  static std::optional<Culture> culture;
  return culture;
}

/// A separator from the locale; a NUL one (none) stays empty.
void AppendSeparator(std::string& out, char32_t c) {
  if (c != 0) AppendUtf8(out, c);
}

std::string NumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool IsCLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

/// Inserts group separators into a run of ASCII digits. Builds the text from the right (digits
/// and each separator's bytes reversed), then turns it around: no scratch list of break points,
/// so a score that fits the string's inline storage costs no heap allocation.
std::string GroupDigits(std::string_view digits, const Culture& culture) {
  const std::string& separator = culture.groupSeparator;
  std::string out;
  size_t groupIndex = 0;
  int left = culture.grouping.empty() ? 0 : culture.grouping[0];  // digits until the next separator
  for (size_t i = digits.size(); i-- > 0;) {
    out += digits[i];
    if (left <= 0 || i == 0 || --left > 0) continue;
    out.append(separator.rbegin(), separator.rend());
    if (groupIndex + 1 < culture.grouping.size()) ++groupIndex;
    left = culture.grouping[groupIndex];
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::optional<std::string> NonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  return std::nullopt;
}

/// Rounds a digit string half away from zero to `keep` digits. Returns true when the rounding
/// carried into a new leading digit ("999" -> "100" with the exponent to be raised by one).
bool RoundDigits(std::string& digits, size_t keep) {
  if (digits.size() <= keep) return false;
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (!up) return false;
  for (size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  digits.pop_back();
  return true;
}
}  // namespace

Culture InvariantCulture() { return Culture{}; }

Culture CultureFromEnvironment() {
  const std::string name = NumericLocaleName();
  if (IsCLocale(name)) return InvariantCulture();
  try {
    // The wide facet gives separators that do not fit in one byte (a narrow no-break space).
    const std::locale locale(name);
    const auto& punct = std::use_facet<std::numpunct<wchar_t>>(locale);
    Culture culture;
    culture.decimalSeparator.clear();
    AppendSeparator(culture.decimalSeparator, static_cast<char32_t>(punct.decimal_point()));
    culture.groupSeparator.clear();
    AppendSeparator(culture.groupSeparator, static_cast<char32_t>(punct.thousands_sep()));
    culture.grouping.clear();
    for (char size : punct.grouping()) {
      if (size <= 0 || size == CHAR_MAX) break;
      culture.grouping.push_back(size);
    }
    if (culture.grouping.empty() || culture.groupSeparator.empty()) {
      // A locale without grouping data would make large scores unreadable; group by three.
      culture.grouping = {3};
      if (culture.groupSeparator.empty() || culture.groupSeparator == culture.decimalSeparator)
        culture.groupSeparator.assign(1, culture.decimalSeparator == "," ? '.' : ',');
    }
    return culture;
  } catch (const std::exception&) {
    return InvariantCulture();
  }
}

const Culture& CurrentCulture() {
  auto& slot = CurrentCultureSlot();
  if (!slot) slot = CultureFromEnvironment();
  return *slot;
}

void SetCurrentCulture(const Culture& culture) { CurrentCultureSlot() = culture; }

std::string FormatN0(double value) {
  if (auto text = NonFiniteText(value)) return *text;
  const double rounded = std::round(value);  // half away from zero
  const double magnitude = std::fabs(rounded);
  std::string out = rounded < 0 ? "-" : "";
  // The score is formatted every physics step: an integer that fits 64 bits is written digit by
  // digit; a larger one (an exact integer too) through "{:.0f}", which writes the same digits.
  if (magnitude < 1e18) {
    char digits[20];
    char* end = digits + sizeof digits;
    char* at = end;
    auto n = static_cast<std::uint64_t>(magnitude);
    do {
      *--at = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    out += GroupDigits(std::string_view(at, static_cast<std::size_t>(end - at)), CurrentCulture());
  } else {
    out += GroupDigits(fmt::format("{:.0f}", magnitude), CurrentCulture());
  }
  return out;
}

std::string FormatGeneral(double input) {
  constexpr size_t kPrecision = 7;
  const float narrowed = static_cast<float>(input);
  const double value = narrowed;
  if (auto text = NonFiniteText(value)) return *text;
  if (value == 0) return "0";

  // Every float has an exact decimal expansion of at most 112 significant digits; taking all of
  // them lets the rounding below be exact half-away-from-zero instead of a second rounding.
  const std::string scientific = fmt::format("{:.120e}", std::fabs(value));
  const size_t ePos = scientific.find('e');
  std::string digits;
  for (size_t i = 0; i < ePos; ++i)
    if (scientific[i] != '.') digits += scientific[i];
  int exponent = std::atoi(scientific.c_str() + ePos + 1);
  if (RoundDigits(digits, kPrecision)) ++exponent;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const Culture& culture = CurrentCulture();
  std::string out = value < 0 ? "-" : "";
  if (exponent >= static_cast<int>(kPrecision) || exponent <= -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += culture.decimalSeparator;
      out.append(digits, 1);
    }
    out += fmt::format("E{}{:02d}", exponent < 0 ? '-' : '+', std::abs(exponent));
  } else if (exponent >= 0) {
    const size_t integerDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
      out += digits;
      out.append(integerDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, integerDigits);
      out += culture.decimalSeparator;
      out.append(digits, integerDigits);
    }
  } else {
    out += '0';
    out += culture.decimalSeparator;
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

std::string FormatComposite(std::string_view format, std::initializer_list<std::string> args) {
  std::string out;
  out.reserve(format.size());
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      i += 2;
      continue;
    }
    if (c == '{') {
      size_t j = i + 1;
      size_t index = 0;
      bool digitsSeen = false;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && index < args.size() + 1) {
        index = index * 10 + static_cast<size_t>(format[j] - '0');
        digitsSeen = true;
        ++j;
      }
      if (digitsSeen && j < format.size() && format[j] == '}' && index < args.size()) {
        out += *(args.begin() + index);
        i = j + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}
