// The display's scale: the rule every backend asks to show a picture larger or smaller than 1:1,
// the pointer's way back to the picture pixel under it, and the scale a user asks for.
#include "scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace veldo::platform {

namespace {

// How far short of a whole scale a size may fall and still count as reaching it.
constexpr double SLACK = 1e-6;

bool positive(double value) {
  return value > 0.0; // false for NaN as well
}

} // namespace

PictureScale choose_picture_scale(double wanted, int picture_width, int picture_height,
                                  double available_width, double available_height) {
  constexpr double unbounded = std::numeric_limits<double>::infinity();
  double fits = unbounded;
  if (picture_width > 0 && picture_height > 0)
    fits = std::min(available_width / picture_width, available_height / picture_height);
  if (!positive(fits))
    return PictureScale{1.0, ScaleFilter::Nearest};
  if (fits + SLACK < 1.0)
    return PictureScale{fits, ScaleFilter::Smooth};

  const double largest = std::min(std::floor(fits + SLACK), static_cast<double>(MAX_WHOLE_SCALE));
  const double nearest = positive(wanted) ? std::floor(wanted + 0.5) : 1.0;
  return PictureScale{std::clamp(nearest, 1.0, largest), ScaleFilter::Nearest};
}

int picture_pixel(double device, double scale) {
  if (!positive(scale) || std::isnan(device))
    return 0;
  const double pixel = std::floor(device / scale + SLACK);
  return static_cast<int>(std::clamp(pixel, -1e9, 1e9));
}

int parse_scale(const char* text) {
  if (text == nullptr || *text == '\0')
    return 0;
  if (std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 3)
    return -1;
  const int value = std::atoi(text);
  return value >= 1 && value <= MAX_WHOLE_SCALE ? value : -1;
}

int requested_scale() {
  static int requested = -2;
  if (requested != -2)
    return requested;
  const char* text = std::getenv("VELDO_SCALE");
  requested = parse_scale(text);
  if (requested < 0) {
    std::fprintf(stderr, "veldo: VELDO_SCALE=%.40s is not a whole number from 1 to %d; ignored\n",
                 text, MAX_WHOLE_SCALE);
    requested = 0;
  }
  return requested;
}

} // namespace veldo::platform
