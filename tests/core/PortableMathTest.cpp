/*
 * Compares PortableMath with the C library over dense grids of arguments, then pins the special
 * values separately. Most grid checks go through one helper that takes the library's double result
 * as exact and allows an error of one float ulp. Zeros, axes, overflow and invalid arguments get
 * their own checks, since a tolerance says little about signs or NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/PortableMath.h"

namespace {

// Within one float ulp of the correctly rounded value (the C library's double functions are
// accurate to far better than a float's ulp).
void ExpectCloseToFloat(float actual, double exact, const char* what, double x) {
  const float rounded = static_cast<float>(exact);
  const float ulp = std::nextafter(std::fabs(rounded), std::numeric_limits<float>::infinity()) - std::fabs(rounded);
  // The difference is taken in double, because subtracting in float could round away the error
  // being measured.
  EXPECT_LE(std::fabs(static_cast<double>(actual) - exact), ulp) << what << " at " << x;
}

TEST(PortableMath, TrigonometryIsWithinAFloatUlpAcrossManyTurns) {
  // The arguments run from -100 to 100 radians, almost 16 turns each way.
  for (int i = -200000; i <= 200000; i += 7) {
    const float x = static_cast<float>(i) * 0.0005f;
    ExpectCloseToFloat(PortableMath::Sin(x), std::sin(static_cast<double>(x)), "sin", x);
    ExpectCloseToFloat(PortableMath::Cos(x), std::cos(static_cast<double>(x)), "cos", x);
  }
}

TEST(PortableMath, BothZerosGiveWhatTheSeriesGivesThem) {
  // Recorded runs were made when zero went through the series too: +0 and 1, the sign dropped.
  for (double zero : {0.0, -0.0}) {
    // Starting from -1 makes the test fail if SinCos leaves an output unwritten.
    double s = -1, c = -1;
    PortableMath::SinCos(zero, s, c);
    EXPECT_EQ(s, 0.0);
    // +0 and -0 compare equal, so only signbit can tell that the sign was dropped.
    EXPECT_FALSE(std::signbit(s)) << "sin of " << zero;
    EXPECT_EQ(c, 1.0);
    EXPECT_FALSE(std::signbit(PortableMath::Sin(static_cast<float>(zero))));
  }
}

TEST(PortableMath, Atan2CoversEveryQuadrantAndTheAxes) {
  for (int i = -100; i <= 100; ++i)
    for (int j = -100; j <= 100; j += 3) {
      // Stepping j by 3 from -100 passes from -1 to 2, so x is never zero here; the vertical axis
      // is checked by the 1.0, 0.0 case below.
      const float y = static_cast<float>(i) * 0.37f, x = static_cast<float>(j) * 0.29f;
      ExpectCloseToFloat(PortableMath::Atan2(y, x), std::atan2(static_cast<double>(y), static_cast<double>(x)), "atan2",
                         y);
    }
  EXPECT_EQ(PortableMath::Atan2(0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(PortableMath::Atan2(0.0, -1.0), std::atan2(0.0, -1.0));
  // The sign of a zero y picks the side of the cut: -0.0 gives minus pi, 0.0 gives plus pi.
  EXPECT_DOUBLE_EQ(PortableMath::Atan2(-0.0, -1.0), std::atan2(-0.0, -1.0));
  EXPECT_DOUBLE_EQ(PortableMath::Atan2(1.0, 0.0), std::atan2(1.0, 0.0));
}

TEST(PortableMath, ExpLogAndPowMatchTheLibraryOnTheirRanges) {
  for (int i = -800; i <= 800; ++i) {
    // Exponents within -80 to 80 keep the result inside the normal float range, where one ulp is a
    // meaningful relative error.
    const float x = static_cast<float>(i) * 0.1f;
    ExpectCloseToFloat(PortableMath::Exp(x), std::exp(static_cast<double>(x)), "exp", x);
  }
  for (int i = 1; i <= 4000; ++i) {
    const double x = i * 0.01;
    EXPECT_NEAR(PortableMath::Log(x), std::log(x), 1e-14) << "log at " << x;
    const float fx = static_cast<float>(x);
    ExpectCloseToFloat(PortableMath::Pow(fx, 0.35f), std::pow(static_cast<double>(fx), 0.35), "pow", x);
  }
  EXPECT_DOUBLE_EQ(PortableMath::Pow(-2.0, 3.0), -8.0);
  EXPECT_TRUE(std::isnan(PortableMath::Pow(-2.0, 0.5)));
  EXPECT_EQ(PortableMath::Pow(0.0, 2.0), 0.0);
  EXPECT_EQ(PortableMath::Exp(-1000.0), 0.0);
  EXPECT_TRUE(std::isinf(PortableMath::Exp(1000.0)));
}

TEST(PortableMath, NonFiniteArgumentsGiveNotANumber) {
  EXPECT_TRUE(std::isnan(PortableMath::Sin(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(PortableMath::Cos(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(PortableMath::Log(-1.0)));
}

}  // namespace
