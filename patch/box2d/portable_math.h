// Compiled into every translation unit that sees Box2D's headers (the box2d target's -include):
// Box2D's rotations and angles call sinf, cosf and atan2f, whose last bit differs between C
// libraries. These macros send them to the project's own functions (core/PortableMath.h), so the
// physics computes the same bits on every target. Box2D's sources themselves stay as Debian
// ships them.
#pragma once

#include <math.h>
#ifdef __cplusplus
#include <cmath>
extern "C" {
#endif
float flarewisp_sinf(float x);
float flarewisp_cosf(float x);
float flarewisp_atan2f(float y, float x);
float flarewisp_expf(float x);
float flarewisp_powf(float x, float y);
#ifdef __cplusplus
}
#endif

#define sinf(x) flarewisp_sinf(x)
#define cosf(x) flarewisp_cosf(x)
#define atan2f(y, x) flarewisp_atan2f(y, x)
#define expf(x) flarewisp_expf(x)
#define powf(x, y) flarewisp_powf(x, y)
