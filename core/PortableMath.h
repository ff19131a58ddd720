#pragma once
// Transcendental functions that give the same bits on every compiler, library and CPU.
//
// The platform's sinf, cosf, atan2f, powf and expf differ between C libraries by an ulp at some
// arguments, and one ulp in a rotation or a force is enough for two runs of the simulation to
// part ways. These are written with +, -, *, / and sqrt on doubles only (each correctly rounded
// by IEEE 754), so with contraction off (-ffp-contract=off, never fast-math) every target
// computes the same result. The float results are within an ulp of the exact values.

namespace PortableMath {

double Sin(double x);
double Cos(double x);
/// Both at once (one range reduction).
void SinCos(double x, double& s, double& c);
double Atan2(double y, double x);
double Exp(double x);
/// Natural logarithm; NaN below 0, -infinity at 0.
double Log(double x);
double Pow(double x, double y);

inline float Sin(float x) { return static_cast<float>(Sin(static_cast<double>(x))); }
inline float Cos(float x) { return static_cast<float>(Cos(static_cast<double>(x))); }
inline float Atan2(float y, float x) {
  return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Exp(float x) { return static_cast<float>(Exp(static_cast<double>(x))); }
inline float Pow(float x, float y) { return static_cast<float>(Pow(static_cast<double>(x), static_cast<double>(y))); }

}  // namespace PortableMath

// The C names the physics library is routed to (patch/box2d/portable_math.h).
extern "C" {
float flarewisp_sinf(float x);
float flarewisp_cosf(float x);
float flarewisp_atan2f(float y, float x);
float flarewisp_expf(float x);
float flarewisp_powf(float x, float y);
}
