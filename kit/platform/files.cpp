// Where a program's own files are: the folder of its executable, so that a program finds the files
// it ships beside itself from whatever directory it was started in.
#include "platform.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <unistd.h>

#include <climits>
#endif

namespace veldo::platform {

std::string program_directory() {
  std::string path;
#if defined(_WIN32)
  // The executable's name in the system's code page, as fopen() reads names.
  char buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (length > 0 && length < sizeof buffer)
    path.assign(buffer, length);
  const size_t separator = path.find_last_of("\\/");
#elif defined(__linux__)
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length > 0 && static_cast<size_t>(length) < sizeof buffer)
    path.assign(buffer, static_cast<size_t>(length));
  const size_t separator = path.rfind('/');
#else
  const size_t separator = std::string::npos;
#endif
  if (separator == std::string::npos)
    return "";
  return path.substr(0, separator == 0 ? 1 : separator);
}

} // namespace veldo::platform
