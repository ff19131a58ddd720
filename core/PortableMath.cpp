#include "core/PortableMath.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
// pi/2 split so that k * kHalfPiHigh is exact for the k a float argument can need.
constexpr double kHalfPiHigh = 1.57079632673412561417e+00;  // 33 bits of pi/2
constexpr double kHalfPiLow = 6.07710050650619224932e-11;
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kLn2 = 0.693147180559945309417;

// Taylor series on |r| <= pi/4, Horner form: the error is below 1e-15, far under a float's ulp.
double SinKernel(double r) {
  const double z = r * r;
  double p = 1.0 / 6227020800.0;  // 1/13!
  p = p * z - 1.0 / 39916800.0;
  p = p * z + 1.0 / 362880.0;
  p = p * z - 1.0 / 5040.0;
  p = p * z + 1.0 / 120.0;
  p = p * z - 1.0 / 6.0;
  return r + r * z * p;
}

double CosKernel(double r) {
  const double z = r * r;
  double p = -1.0 / 87178291200.0;  // -1/14!
  p = p * z + 1.0 / 479001600.0;
  p = p * z - 1.0 / 3628800.0;
  p = p * z + 1.0 / 40320.0;
  p = p * z - 1.0 / 720.0;
  p = p * z + 1.0 / 24.0;
  p = p * z - 0.5;
  return 1.0 + z * p;
}

/// x = k * pi/2 + r with |r| <= ~pi/4; returns k mod 4.
int Reduce(double x, double& r) {
  const double k = std::floor(x / kHalfPi + 0.5);
  r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
  const double quarter = k - 4.0 * std::floor(k / 4.0);
  return static_cast<int>(quarter);
}

/// atan on [0, 1].
double AtanUnit(double t) {
  // atan(t) = pi/6 + atan((t*sqrt3 - 1) / (t + sqrt3)) brings t under tan(pi/12).
  constexpr double kSqrt3 = 1.73205080756887729353;
  constexpr double kTanPi12 = 0.267949192431122706473;
  double offset = 0;
  if (t > kTanPi12) {
    t = (t * kSqrt3 - 1.0) / (t + kSqrt3);
    offset = kPi / 6.0;
  }
  // |t| <= 0.268: the alternating series to t^23 is exact to 1e-15.
  const double z = t * t;
  double p = 1.0 / 23.0;
  for (int n = 21; n >= 3; n -= 2) p = 1.0 / n - p * z;
  // p now holds 1/3 - z/5 + ...; atan = t - t*z*p.
  return offset + (t - t * z * p);
}

}  // namespace

namespace PortableMath {

void SinCos(double x, double& s, double& c) {
  if (!std::isfinite(x)) {
    s = c = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  if (x == 0) {
    // Most angles in play are zero: what the series below gives for either zero, at once.
    s = 0.0;
    c = 1.0;
    return;
  }
  double r;
  switch (Reduce(x, r)) {
    case 0: s = SinKernel(r), c = CosKernel(r); break;
    case 1: s = CosKernel(r), c = -SinKernel(r); break;
    case 2: s = -SinKernel(r), c = -CosKernel(r); break;
    default: s = -CosKernel(r), c = SinKernel(r); break;
  }
}

double Sin(double x) {
  double s, c;
  SinCos(x, s, c);
  return s;
}

double Cos(double x) {
  double s, c;
  SinCos(x, s, c);
  return c;
}

double Atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  const double ax = std::fabs(x), ay = std::fabs(y);
  double a;
  if (ax == 0 && ay == 0) {
    a = 0;
  } else if (std::isinf(ax) && std::isinf(ay)) {
    a = kPi / 4;
  } else if (ay <= ax) {
    a = AtanUnit(ay / ax);
  } else {
    a = kHalfPi - AtanUnit(ax / ay);
  }
  if (std::signbit(x)) a = kPi - a;
  return std::copysign(a, y);
}

double Exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.78) return std::numeric_limits<double>::infinity();
  if (x < -745.2) return 0;
  const double k = std::floor(x / kLn2 + 0.5);
  const double r = (x - k * kLn2High) - k * kLn2Low;  // |r| <= ~0.347
  // Taylor series to r^14/14!, Horner form: below 1e-16 relative.
  double p = 1.0;
  for (int n = 14; n >= 1; --n) p = 1.0 + p * r / n;
  return std::ldexp(p, static_cast<int>(k));
}

double Log(double x) {
  if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return x;
  int e = 0;
  double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
  constexpr double kSqrtHalf = 0.707106781186547524401;
  if (m < kSqrtHalf) {
    m = m * 2.0;
    e = e - 1;
  }
  // log(m) = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.1716: the series to s^25 is exact.
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  double p = 1.0 / 25.0;
  for (int n = 23; n >= 1; n -= 2) p = 1.0 / n + p * z;
  return static_cast<double>(e) * kLn2High + (static_cast<double>(e) * kLn2Low + 2.0 * s * p);
}

double Pow(double x, double y) {
  if (y == 0) return 1;
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  if (x == 1) return 1;
  if (x < 0) {
    // Only whole exponents have a real result.
    if (std::floor(y) != y) return std::numeric_limits<double>::quiet_NaN();
    const double magnitude = Pow(-x, y);
    const bool odd = std::fmod(y, 2.0) != 0;
    return odd ? -magnitude : magnitude;
  }
  if (x == 0) return y > 0 ? 0 : std::numeric_limits<double>::infinity();
  return Exp(y * Log(x));
}

}  // namespace PortableMath

extern "C" {
float flarewisp_sinf(float x) { return PortableMath::Sin(x); }
float flarewisp_cosf(float x) { return PortableMath::Cos(x); }
float flarewisp_atan2f(float y, float x) { return PortableMath::Atan2(y, x); }
float flarewisp_expf(float x) { return PortableMath::Exp(x); }
float flarewisp_powf(float x, float y) { return PortableMath::Pow(x, y); }
}
