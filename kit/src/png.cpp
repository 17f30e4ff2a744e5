// PNG pictures written to files: shared by the screenshot call and the replay driver's outputs.
#include "kit_internal.h"

#include <cairo.h>

#include <cerrno>

namespace veldo {

namespace {

struct PngStream {
  std::FILE* file;
  int error; // the first error met while writing
};

// Cairo calls this for each chunk of PNG bytes. A short write keeps only the first error (errno,
// or EIO when errno is zero) and returns a write error, so cairo stops writing.
cairo_status_t write_png_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* stream = static_cast<PngStream*>(closure);
  if (std::fwrite(data, 1, length, stream->file) == length)
    return CAIRO_STATUS_SUCCESS;
  if (stream->error == 0)
    stream->error = errno != 0 ? errno : EIO;
  return CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

// Returns 0 or an errno value. An error met while writing the file outranks cairo's status; of
// cairo's own failures, only running out of memory maps to ENOMEM, all others to EIO.
int kit_write_png(std::FILE* file, cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  PngStream stream{file, 0};
  const cairo_status_t status =
      cairo_surface_write_to_png_stream(surface, write_png_bytes, &stream);
  if (stream.error != 0)
    return stream.error;
  if (status == CAIRO_STATUS_SUCCESS)
    return 0;
  return status == CAIRO_STATUS_NO_MEMORY ? ENOMEM : EIO;
}

int kit_write_canvas_png(std::FILE* file, bool whole) {
  cairo_surface_t* canvas = platform::canvas_surface();
  if (whole)
    return kit_write_png(file, canvas);
  // Only the top-left CLIENT_WIDTH x CLIENT_HEIGHT of the canvas is copied, onto a new surface of
  // that size.
  cairo_surface_t* visible =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, CLIENT_WIDTH, CLIENT_HEIGHT);
  cairo_t* cr = cairo_create(visible);
  cairo_surface_flush(canvas);
  // SOURCE replaces the destination pixels rather than blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, canvas, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const int error = kit_write_png(file, visible);
  cairo_surface_destroy(visible);
  return error;
}

} // namespace veldo
