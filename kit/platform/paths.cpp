// Where the program's own files are: the directory its executable was started from.
#include "platform.h"

#if defined(__linux__)
#include <climits>
#include <unistd.h>
#endif

namespace veldo::platform {

std::string program_directory() {
#if defined(__linux__)
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return "";
  const std::string executable(path, static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  return slash == std::string::npos ? "" : executable.substr(0, slash == 0 ? 1 : slash);
#else
  return "";
#endif
}

} // namespace veldo::platform
