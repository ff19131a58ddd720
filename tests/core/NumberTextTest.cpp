/*
 * Checks how numbers and numbered placeholders turn into text, and how the separators are picked
 * from the environment. The formatting calls take no culture argument: they read a current culture
 * that SetCurrentCulture replaces, so a test must set it before it formats, and the fixture puts
 * the invariant one back. The tables run each value under two cultures to show which parts of the
 * text depend on them. The locale tests work on process environment variables instead, changed
 * through a scope guard so that later tests see the old values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "core/NumberText.h"

namespace {

Culture German() { return Culture{",", ".", {3}}; }
// The group separator U+2019 takes three bytes in UTF-8, so separators are strings and cannot be
// treated as single chars.
Culture Swiss() { return Culture{".", "\u2019", {3}}; }
// Group sizes count from the right and the last one repeats: {3, 2} splits 123456789 into
// 12,34,56,789.
Culture Indian() { return Culture{".", ",", {3, 2}}; }

/// Sets a culture for one test and restores the invariant one afterwards.
class NumberText : public testing::Test {
 protected:
  // The culture is shared by the tests in this process, so it is reset before a test as well as
  // after it, whatever ran earlier.
  void SetUp() override { SetCurrentCulture(InvariantCulture()); }
  void TearDown() override { SetCurrentCulture(InvariantCulture()); }
};

struct Case {
  double value;
  const char* invariant;
  const char* german;
};

// Halves go away from zero, so 2.5 gives 3 where rounding to even would give 2. Rounding happens
// before grouping: 999.5 becomes 1000 and only then gains its separator. A negative value that
// rounds to zero loses its sign, as -0.4 shows.
TEST_F(NumberText, N0RoundsHalfAwayFromZeroAndGroups) {
  const Case cases[] = {
      {0, "0", "0"},
      {0.4, "0", "0"},
      {0.5, "1", "1"},
      {2.5, "3", "3"},
      {2.6, "3", "3"},
      {-0.4, "0", "0"},
      {-0.5, "-1", "-1"},
      {-1234.5, "-1,235", "-1.235"},
      {999, "999", "999"},
      {999.5, "1,000", "1.000"},
      {1000, "1,000", "1.000"},
      {12345, "12,345", "12.345"},
      {123456, "123,456", "123.456"},
      {1234567, "1,234,567", "1.234.567"},
      {-1234567, "-1,234,567", "-1.234.567"},
      {2147483647, "2,147,483,647", "2.147.483.647"},
      {1e15, "1,000,000,000,000,000", "1.000.000.000.000.000"},
      // Either side of the largest written digit by digit (the double nearest 123456789012345678).
      {123456789012345678.0, "123,456,789,012,345,680", "123.456.789.012.345.680"},
      {1e18, "1,000,000,000,000,000,000", "1.000.000.000.000.000.000"},
      {-1e20, "-100,000,000,000,000,000,000", "-100.000.000.000.000.000.000"},
      {123.9f, "124", "124"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The previous row left the German culture set, so the invariant one has to be set again in
    // each pass.
    SetCurrentCulture(InvariantCulture());
    EXPECT_EQ(FormatN0(c.value), c.invariant);
    SetCurrentCulture(German());
    EXPECT_EQ(FormatN0(c.value), c.german);
  }
}

TEST_F(NumberText, N0FollowsOtherGroupings) {
  SetCurrentCulture(Swiss());
  EXPECT_EQ(FormatN0(1234567), "1\u2019234\u2019567");
  SetCurrentCulture(Indian());
  EXPECT_EQ(FormatN0(123456789), "12,34,56,789");
  EXPECT_EQ(FormatN0(1234), "1,234");
  // An empty list of group sizes turns grouping off, even though a separator is given.
  SetCurrentCulture(Culture{".", ",", {}});
  EXPECT_EQ(FormatN0(1234567), "1234567");
}

TEST_F(NumberText, NonFiniteValuesHaveWords) {
  EXPECT_EQ(FormatN0(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(FormatN0(std::numeric_limits<double>::infinity()), "Infinity");
  EXPECT_EQ(FormatGeneral(-std::numeric_limits<double>::infinity()), "-Infinity");
  EXPECT_EQ(FormatGeneral(1e300), "Infinity");  // beyond float
}

// The value is rounded to seven digits and trailing zeros are dropped. Plain notation covers
// 0.0001 up to 9999999; 10000000 and 0.00001 switch to an exponent with a sign and at least two
// digits. The choice follows the rounded value: 99999999 carries over to 1E+08. A culture changes
// only the decimal separator here, as no groups are written.
TEST_F(NumberText, GeneralKeepsSevenSignificantDigits) {
  const Case cases[] = {
      {0, "0", "0"},
      {1, "1", "1"},
      {-1, "-1", "-1"},
      {0.5, "0.5", "0,5"},
      {1234.5, "1234.5", "1234,5"},
      {1234.567, "1234.567", "1234,567"},
      {1234.5678, "1234.568", "1234,568"},
      {0.1, "0.1", "0,1"},
      {1.0 / 3.0, "0.3333333", "0,3333333"},
      {2.0 / 3.0, "0.6666667", "0,6666667"},
      {-0.25, "-0.25", "-0,25"},
      {100, "100", "100"},
      {9999999, "9999999", "9999999"},
      {1234567, "1234567", "1234567"},
      {12345678, "1.234568E+07", "1,234568E+07"},
      {10000000, "1E+07", "1E+07"},
      {99999999, "1E+08", "1E+08"},
      {-12345678, "-1.234568E+07", "-1,234568E+07"},
      {1e20, "1E+20", "1E+20"},
      {3.0e38, "3E+38", "3E+38"},
      {0.0001, "0.0001", "0,0001"},
      {0.00012345, "0.00012345", "0,00012345"},
      {0.00001, "1E-05", "1E-05"},
      {0.000012345, "1.2345E-05", "1,2345E-05"},
      {1.5e-30, "1.5E-30", "1,5E-30"},
      {1e-40, "9.999946E-41", "9,999946E-41"},  // subnormal float: its exact value
      {1234567.5, "1234568", "1234568"},        // exact tie, away from zero
      {1234566.5, "1234567", "1234567"},
      {std::nextafterf(1e-16f, 0), "1E-16", "1E-16"},  // 9.9999995e-17: the carry raises the exponent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetCurrentCulture(InvariantCulture());
    EXPECT_EQ(FormatGeneral(c.value), c.invariant);
    SetCurrentCulture(German());
    EXPECT_EQ(FormatGeneral(c.value), c.german);
  }
}

TEST_F(NumberText, CompositeReplacesNumberedPlaceholders) {
  // Each args list refers to a backing array whose lifetime is tied to the cases array below. A
  // row copied to somewhere that outlives that array would refer to dead strings.
  struct Composite {
    const char* format;
    std::initializer_list<std::string> args;
    const char* expected;
  };
  // Doubled braces collapse to one literal brace. Anything that is not a closed, numeric
  // placeholder with a matching argument is copied unchanged, including an index too large for an
  // integer.
  const Composite cases[] = {
      {"Point_{0}", {"3"}, "Point_3"},
      {"{0} [{1},{2}]", {"Row", "4", "5"}, "Row [4,5]"},
      {"Lasts {0} seconds", {"7.5"}, "Lasts 7.5 seconds"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{{0}} is {0}", {"x"}, "{0} is x"},
      {"}}{{", {}, "}{"},
      {"no placeholders", {"unused"}, "no placeholders"},
      {"{2}", {"a"}, "{2}"},  // missing argument stays visible
      {"{x} {} {0", {"a"}, "{x} {} {0"},
      {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
      {"{0}", {"{1}"}, "{1}"},  // arguments are not formatted again
      {"\u00e4{0}\u00f6", {"\u00fc"}, "\u00e4\u00fc\u00f6"},
      {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
  };
  for (const Composite& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatComposite(c.format, c.args), c.expected);
  }
}

/// Sets one environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : _name(name) {
    // The old value is copied into a string because the pointer from getenv may become invalid
    // once the variable is changed.
    if (const char* old = std::getenv(name)) _old = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // An empty optional means the variable did not exist, so it is removed again rather than set to
  // an empty text.
  ~ScopedEnv() {
    if (_old)
      setenv(_name, _old->c_str(), 1);
    else
      unsetenv(_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* _name;
  std::optional<std::string> _old;
};

TEST_F(NumberText, CLocaleAndUnknownLocalesFallBackToInvariant) {
  // With these two removed, LC_ALL alone decides the outcome in the loop below.
  ScopedEnv numeric("LC_NUMERIC", nullptr);
  ScopedEnv lang("LANG", nullptr);
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8", ""}) {
    SCOPED_TRACE(name);
    ScopedEnv all("LC_ALL", name);
    const Culture culture = CultureFromEnvironment();
    EXPECT_EQ(culture.decimalSeparator, ".");
    EXPECT_EQ(culture.groupSeparator, ",");
    EXPECT_EQ(culture.grouping, std::vector<int>{3});
  }
}

TEST_F(NumberText, InstalledLocaleIsDetected) {
  // LC_ALL takes precedence over LC_NUMERIC, so a value inherited from the shell would hide the
  // one set next.
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
  try {
    // The constructor throws when the system lacks this locale, and the test is then skipped
    // instead of failing on such machines.
    std::locale probe("de_DE.UTF-8");
  } catch (const std::exception&) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  const Culture culture = CultureFromEnvironment();
  EXPECT_EQ(culture.decimalSeparator, ",");
  EXPECT_EQ(culture.groupSeparator, ".");
}

}  // namespace
