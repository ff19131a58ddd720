#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

/// The number conventions of a culture. Separators are UTF-8 text, so a narrow no-break
/// space or an apostrophe works as well as "," and ".".
struct Culture {
  std::string decimalSeparator = ".";
  std::string groupSeparator = ",";
  /// Group sizes from the units digit leftwards; the last size repeats. Empty or 0: no grouping.
  std::vector<int> grouping = {3};
};

/// The invariant conventions: "." decimals, "," every three digits. Also the C/POSIX fallback.
Culture InvariantCulture();

/// Reads the culture of the process's locale environment (LC_ALL, then LC_NUMERIC, then LANG).
/// The C/POSIX locale, an unset environment or a locale that is not installed give the invariant one.
Culture CultureFromEnvironment();

/// The culture used by the formats below; detected once from the environment on first use.
/// Main thread only.
const Culture& CurrentCulture();

/// Replaces the current culture (tests, the simulator).
void SetCurrentCulture(const Culture& culture);

/// Whole number with digit grouping: rounded half away from zero, "1,234,567", "-1,235", "0".
std::string FormatN0(double value);

/// General format of a single-precision value: at most 7 significant digits, trailing zeros
/// dropped, exponent form "1.234568E+07" when the decimal exponent is >= 7 or <= -5
/// (0.0001 stays "0.0001", 0.00001 is "1E-05").
/// The value is narrowed to float first.
std::string FormatGeneral(double value);

/// Replaces {0}, {1}, ... by the arguments; "{{" and "}}" write single braces. A placeholder that
/// names a missing argument, or is malformed, is written out unchanged.
std::string FormatComposite(std::string_view format, std::initializer_list<std::string> args);
