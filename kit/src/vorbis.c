/* The Ogg Vorbis decoder's code (see vorbis.h), compiled once into the kit. It is someone else's
 * code, so the build compiles it without the kit's warnings.
 *
 * The decoder builds its window and transform tables from sin() and cos(), whose last bits every
 * system's math library rounds its own way (glibc, mingw-w64's runtime, Emscripten's musl). The
 * kit gives it sine and cosine of its own, made of + - * / alone, which IEEE arithmetic rounds
 * the same everywhere, so that a sound decodes to the same samples on every system and a replay's
 * sound track is the same file on Linux and on Windows. */
#include <math.h>

/* sin(x) for |x| <= pi/2 (then within 1e-17 of the true value): its Taylor series to x^23. */
static double veldo_sin_near_zero(double x) {
  const double square = x * x;
  double term = x, sum = x;
  for (int n = 3; n <= 23; n += 2) {
    term = -term * square / (double)((n - 1) * n);
    sum += term;
  }
  return sum;
}

static double veldo_sin(double x) {
  const double pi = 3.14159265358979323846;
  /* Into -pi..pi, then into -pi/2..pi/2 by sin(pi - x) = sin(x). */
  x -= 2.0 * pi * floor(x / (2.0 * pi) + 0.5);
  if (x > pi / 2.0)
    x = pi - x;
  else if (x < -pi / 2.0)
    x = -pi - x;
  return veldo_sin_near_zero(x);
}

static double veldo_cos(double x) {
  return veldo_sin(x + 3.14159265358979323846 / 2.0);
}

#define sin veldo_sin
#define cos veldo_cos
#define VELDO_VORBIS_IMPLEMENTATION
#include "vorbis.h"
