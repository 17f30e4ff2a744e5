// The display's scale: how many device pixels (the screen's own pixels) show one pixel of a
// window's picture, and how a picture is shown larger or smaller than 1:1. Every backend asks the
// same rule, so the canvas looks the same on every screen: its pixels stay pixels.
//
// Two kinds of picture meet the display differently (WindowDesc::scaling):
// - a picture of canvas pixels (the graphics window) keeps its size in pixels; the backend shows
//   it at the scale chosen here, each pixel a block of whole device pixels with no smoothing, and
//   maps the pointer back to the pixel under it with picture_pixel();
// - a picture of text (the log window) is drawn at the display's scale itself, in device pixels,
//   so its letters are as sharp as the screen allows instead of stretched.
// Everything the kit and the program see (client sizes, click positions, the canvas) is in
// picture pixels, whatever the scale.
#pragma once

namespace veldo::platform {

// The largest whole scale: VELDO_SCALE accepts 1 to this, and no picture is shown larger.
constexpr int MAX_WHOLE_SCALE = 8;

enum class ScaleFilter {
  // Each picture pixel becomes a block of scale x scale device pixels of its own colour.
  Nearest,
  // Below 1:1 only: the picture is shrunk with an area-averaging filter (Cairo's GOOD filter, a
  // box filter when shrinking; in the browser, drawImage with imageSmoothingQuality "high").
  Smooth,
};

struct PictureScale {
  double scale = 1.0; // device pixels per picture pixel: whole for Nearest, below 1 for Smooth
  ScaleFilter filter = ScaleFilter::Nearest;
};

// The scale at which to show a picture of picture_width x picture_height pixels:
// - `wanted` is the display's own scale (GTK's scale factor, the system's DPI / 96, ...), or
//   infinity for "as large as fits" (the web page, which fills the browser's window);
// - available_width x available_height is the room for it in device pixels (infinity for none
//   that matters).
// The picture is shown at the whole scale nearest to `wanted` (halves round up) that fits, and
// never above MAX_WHOLE_SCALE. Only when even 1:1 does not fit is it shrunk, smoothed, to the
// largest size that fits. Sizes a millionth of a pixel short of a whole scale count as fitting,
// so that room measured in fractions (CSS pixels times the device pixel ratio) is not lost to
// rounding. Nonsense (no room at all, a scale that is not a positive number) counts as 1:1.
PictureScale choose_picture_scale(double wanted, int picture_width, int picture_height,
                                  double available_width, double available_height);

// The picture pixel (column or row) under a point `device` device pixels right of or below the
// picture's top-left corner, shown at `scale`. The caller clips it to the picture.
int picture_pixel(double device, double scale);

// What a value of VELDO_SCALE asks for: 1 to MAX_WHOLE_SCALE, 0 for none (no value, or an empty
// one), -1 for anything else.
int parse_scale(const char* text);

// The scale asked for with VELDO_SCALE in the environment: 1 to MAX_WHOLE_SCALE, or 0 when it is
// not set. A value that is not a whole number in that range is named on stderr, once, and
// ignored (0).
int requested_scale();

} // namespace veldo::platform
