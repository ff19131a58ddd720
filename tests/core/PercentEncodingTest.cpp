/*
 * Checks PercentEncode byte by byte: letters, digits and bytes listed in keep pass through, and
 * others become % with two uppercase hex digits, so a two-byte UTF-8 letter gives two escapes.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/PercentEncoding.h"

namespace {

TEST(PercentEncodingTest, KeepsLettersDigitsAndTheGivenPunctuationOnly) {
  const struct {
    std::string text;
    std::string keep;
    std::string encoded;
  } cases[] = {
      {"Az09-._~", "-._~", "Az09-._~"},
      {"a b&c=d+e/f?g#h%", "-._~", "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25"},
      {"Zo\xC3\xAB", "-._~", "Zo%C3%AB"},
      {std::string("a\0b", 3), "-._~", "a%00b"},
      {"../me", "-_~", "%2E%2E%2Fme"},
      {"x.y", "", "x%2Ey"},
      {"", "-._~", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.text, c.keep), c.encoded) << c.text;
}

}  // namespace
