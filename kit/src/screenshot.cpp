// Screenshots: the part of the canvas the graphics window shows, saved as a PNG file that appears
// whole or not at all.
#include "kit_internal.h"

#include <veldo/kit.h>

#include "../platform/system.h"

#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace veldo {

namespace {

// Writes the picture beside `path` under a temporary name and renames it into place; 0, or the
// error that stopped it, with nothing left behind.
int save_visible_canvas(const std::string& path) {
  const size_t separator = platform::last_separator(path);
  if (path.size() == (separator == std::string::npos ? 0 : separator + 1))
    return EISDIR;
  std::string temporary;
  int error = 0;
  std::FILE* file =
      platform::create_temporary_beside(path, platform::new_file_mode(), &temporary, &error);
  if (file == nullptr)
    return error;
  error = kit_write_canvas_png(file, false);
  if (std::fclose(file) != 0 && error == 0)
    error = errno;
  if (error == 0)
    error = platform::replace_file(temporary, path);
  if (error != 0)
    platform::remove_file(temporary.c_str());
  return error;
}

} // namespace

} // namespace veldo

using namespace veldo;

extern "C" int kit_save_png(const char* path) {
  if (!kit_is_open(CALL_SAVE_PNG))
    return 0;
  if (path == nullptr || path[0] == '\0') {
    kit_log("Cannot save the picture \"\": no file name\n");
    return 0;
  }
  if (int error = save_visible_canvas(path); error != 0) {
    kit_log("Cannot save the picture %s: %s\n", path, std::strerror(error));
    return 0;
  }
  return 1;
}
