/*
 * Pins down which request text the service's input checks accept, with tables of good and bad
 * samples. The number parsers return nothing for refused text, the id and name checks answer yes
 * or no, and the form parser hands back a form or an error message. The table loops print their
 * sample when a check fails.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/FormFields.h"
#include "server/InputRules.h"

namespace flarewisp::server {
namespace {

struct ScoreCase {
  std::string text;
  std::optional<std::int64_t> expected;
};

TEST(ParseBestScore, ReadsBothDecimalSeparatorsAndTruncates) {
  // A fraction is cut off, not rounded: 0.999 gives 0, and 2147483647.9 still fits under the top
  // value. In 1,234568E+07 the comma is a decimal point, so it is 1.234568 x 10,000,000 =
  // 12345680.
  const ScoreCase cases[] = {
      {"0", 0},
      {"7", 7},
      {"1234.567", 1234},
      {"1234,567", 1234},
      {"1234.5", 1234},
      {"0.999", 0},
      {"1.234568E+07", 12345680},
      {"1,234568E+07", 12345680},
      {"1.234568e+07", 12345680},
      {"5E2", 500},
      {"1E-400", 0},
      {"1.5E-3", 0},
      {"2147483647", 2147483647},
      {"2147483647.9", 2147483647},
      {"007", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBestScore(c.text), c.expected) << c.text;
}

TEST(ParseBestScore, RejectsEverythingElse) {
  // No leading sign, space or grouping is taken, and a separator needs digits on both sides.
  // 2147483648 is one past the largest accepted value, and 1,234.5 fails for having two
  // separators.
  const char* cases[] = {"",      "-1",         "-0",
                         "+5",    " 5",         "5 ",
                         "1.2.3", "1,234.5",    "1.",
                         ".5",    ",5",         "1e",
                         "1e+",   "E5",         "NaN",
                         "nan",   "Infinity",   "inf",
                         "1e400", "2147483648", "9.999999E+09",
                         "0x10",  "1_000",      "١٢٣",
                         "12a",   "1e5.5",      "1234567890123456789012345678901234567890123"};
  for (const char* c : cases) EXPECT_EQ(ParseBestScore(c), std::nullopt) << c;
}

TEST(ParseCount, AcceptsPlainDecimalsWithinTheLimit) {
  EXPECT_EQ(ParseCount("0", 100), 0);
  EXPECT_EQ(ParseCount("100", 100), 100);
  EXPECT_EQ(ParseCount("0010", 100), 10);
  // 1e2 would equal the limit of 100 but is refused, as digits alone are accepted. The long row of
  // nines does not fit a signed 64-bit integer, so an overflow must not wrap into range.
  for (const char* bad : {"", "101", "-1", "+1", "1.0", "1e2", " 1", "99999999999999999999", "ten"}) {
    EXPECT_EQ(ParseCount(bad, 100), std::nullopt) << bad;
  }
}

TEST(IsValidUserID, AllowsOnlyTheIdAlphabetUpTo64) {
  EXPECT_TRUE(IsValidUserID("1234567890"));
  EXPECT_TRUE(IsValidUserID("a_B-9"));
  EXPECT_TRUE(IsValidUserID(std::string(64, 'x')));
  // The explicit length of 3 keeps the NUL inside the string; without it the sample would end
  // after the a and be a valid id.
  for (const std::string& bad : {std::string(), std::string(65, 'x'), std::string("a b"), std::string("a/b"),
                                 std::string("a'b"), std::string("é"), std::string("a\0b", 3), std::string("a.b")}) {
    EXPECT_FALSE(IsValidUserID(bad)) << bad;
  }
}

TEST(IsValidUserName, CountsCodePointsAndRefusesControlsAndBrokenUtf8) {
  EXPECT_TRUE(IsValidUserName("You"));
  EXPECT_TRUE(IsValidUserName("Zoë Ångström"));
  EXPECT_TRUE(IsValidUserName("名前"));
  EXPECT_TRUE(IsValidUserName("🙂"));
  EXPECT_TRUE(IsValidUserName("Robert'); DROP TABLE players;--"));
  std::string sixtyFourSnowmen;
  // A snowman takes three bytes in UTF-8, so 64 of them are 192 bytes. They pass here and fail
  // below with one more character, which shows that the limit counts code points.
  for (int i = 0; i < 64; ++i) sixtyFourSnowmen += "☃";
  EXPECT_TRUE(IsValidUserName(sixtyFourSnowmen));
  EXPECT_TRUE(IsValidUserName(" padded name "));
  EXPECT_TRUE(IsValidUserName("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"));  // Hebrew runs right to left by itself
  // The literal is split because b is a hex digit and would otherwise be read as part of the \x8d
  // escape.
  EXPECT_TRUE(
      IsValidUserName("a\xe2\x80\x8d"
                      "b"));  // a joiner between visible letters
  const std::string bad[] = {
      "",
      sixtyFourSnowmen + "x",
      "tab\there",
      "new\nline",
      std::string("nul\0", 4),
      "del\x7f",
      "c1\xc2\x85",                // U+0085
      "sep\xe2\x80\xa8",           // U+2028
      "\xff",                      // not UTF-8
      "\xc0\xaf",                  // overlong "/"
      "\xed\xa0\x80",              // surrogate
      " ",                         // nothing visible
      "\xc2\xa0\xe3\x80\x80",      // no-break and ideographic spaces
      "\xe2\x80\x8b",              // zero-width space
      "\xef\xbb\xbf\xe2\x81\xa0",  // byte-order mark, word joiner
      "\xf3\xa0\x80\x81",          // a tag character
      "x\xe2\x80\xaey",            // right-to-left override
      "x\xe2\x80\xaay",            // left-to-right embedding
      "x\xe2\x81\xa7y",            // right-to-left isolate
      "\xf4\x90\x80\x80",          // above U+10FFFF
      "cut\xe2\x98",               // truncated sequence
  };
  for (const auto& name : bad) EXPECT_FALSE(IsValidUserName(name)) << name;
}

// For an accepted body, nullopt in value means the field must be absent; for a refused one, field
// and value are not looked at.
struct FormCase {
  std::string body;
  bool ok;
  std::string field;
  std::optional<std::string> value;
};

TEST(FormFields, DecodesAndRejectsMalformedBodies) {
  // Splitting comes before decoding, so %26 and %3D end up inside the value of a. The first = ends
  // the name, empty pieces between & signs are skipped, and a repeated name spoils the whole body.
  const FormCase cases[] = {
      {"userID=42&count=10", true, "count", "10"},
      {"userName=Zo%C3%AB+B", true, "userName", "Zoë B"},
      {"a=%2B%26%3D", true, "a", "+&="},
      {"flag", true, "flag", ""},
      {"a=1&&b=2&", true, "b", "2"},
      {"a=x=y", true, "a", "x=y"},
      {"", true, "a", std::nullopt},
      {"a=1&a=2", false, "", std::nullopt},
      {"a=%zz", false, "", std::nullopt},
      {"a=%4", false, "", std::nullopt},
      {"a=%", false, "", std::nullopt},
      {"=5", false, "", std::nullopt},
      {"%=5", false, "", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto form = FormFields::Parse(c.body, error);
    ASSERT_EQ(form.has_value(), c.ok) << c.body;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.body;
      continue;
    }
    const auto value = form->Get(c.field);
    EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.value) << c.body;
  }
}

TEST(FormFields, CapsTheNumberOfFields) {
  std::string body;
  // Counting up to and including MaxFields makes one field too many. The names differ because a
  // repeated one would be refused for another reason.
  for (std::size_t i = 0; i <= FormFields::MaxFields; ++i) body += "f" + std::to_string(i) + "=1&";
  std::string error;
  EXPECT_FALSE(FormFields::Parse(body, error));
}

}  // namespace
}  // namespace flarewisp::server
