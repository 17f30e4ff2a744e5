// Files and signals on a POSIX system (Linux, and the browser's emulation of one).
#include "../system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace veldo::platform {

namespace {

// Only called after a successful stat, so exists is set unconditionally; the mode keeps the
// permission, set-id and sticky bits (07777) and drops the file-type bits, which regular and
// directory carry instead.
void take_facts(const struct stat& info, FileFacts* facts) {
  facts->exists = true;
  facts->regular = S_ISREG(info.st_mode);
  facts->directory = S_ISDIR(info.st_mode);
  facts->device = static_cast<uint64_t>(info.st_dev);
  facts->serial = static_cast<uint64_t>(info.st_ino);
  facts->mode = static_cast<unsigned>(info.st_mode & 07777);
}

// Clears O_NONBLOCK, which only served the open, so that reads and writes wait as usual.
bool make_blocking(int fd) {
  // Reads the status flags and writes them back without O_NONBLOCK; true when the write succeeds.
  return ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
}

} // namespace

// A missing path is not an error: it returns 0 with the facts left at their defaults (exists
// false). Any other stat failure returns its errno.
int file_facts(const std::string& path, FileFacts* facts) {
  *facts = FileFacts();
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT ? 0 : errno;
  take_facts(info, facts);
  return 0;
}

int check_writable(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

std::FILE* open_regular_file(const std::string& path, FileUse use, FileFacts* facts, int* error) {
  const bool writing = use == FileUse::WriteText;
  // O_NONBLOCK keeps the open from waiting on a FIFO with no partner. There is no O_TRUNC, so a
  // directory or other non-regular file is refused before anything is emptied; truncation comes
  // only after the checks below.
  const int flags = (writing ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  FileFacts found;
  struct stat info;
  int failure = 0;
  // The checks run in order: fstat failure, directory (EISDIR), not regular (NOT_A_REGULAR_FILE),
  // then clearing O_NONBLOCK and, when writing, emptying the file.
  if (::fstat(fd, &info) != 0)
    failure = errno;
  else if (take_facts(info, &found); found.directory)
    failure = EISDIR;
  else if (!found.regular)
    failure = NOT_A_REGULAR_FILE;
  else if (!make_blocking(fd) || (writing && ::ftruncate(fd, 0) != 0))
    failure = errno;
  // On every failure the descriptor is closed here. When only fdopen fails, its errno becomes the
  // error.
  std::FILE* file = failure == 0 ? ::fdopen(fd, writing ? "w" : "r") : nullptr;
  if (file == nullptr) {
    if (failure == 0)
      failure = errno;
    ::close(fd);
    *error = failure;
    return nullptr;
  }
  if (facts != nullptr)
    *facts = found;
  return file;
}

std::FILE* open_in_place(const std::string& path, int* error) {
  // Neither creates nor truncates, so writes go over the existing contents from the start.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  std::FILE* file = nullptr;
  if (fd >= 0 && make_blocking(fd))
    file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    *error = errno;
    if (fd >= 0)
      ::close(fd);
  }
  return file;
}

size_t last_separator(const std::string& path) {
  return path.rfind('/');
}

bool is_absolute_path(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

// When the path does not exist, its directory is resolved instead and the last component is
// appended.
int resolve_path(const std::string& path, std::string* where) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    *where = real;
    std::free(real);
    return 0;
  }
  if (errno != ENOENT)
    return errno;
  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  char* real = ::realpath(directory.c_str(), nullptr);
  if (real == nullptr)
    return errno;
  const std::string base = real;
  std::free(real);
  *where = (base == "/" ? "" : base) + "/" + path.substr(slash + 1);
  return 0;
}

std::FILE* create_temporary_beside(const std::string& path, unsigned mode, std::string* temporary,
                                   int* error) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  *temporary = directory + "." + path.substr(directory.size()) + ".XXXXXX";
  const int fd = ::mkostemp(temporary->data(), O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  ::fchmod(fd, static_cast<mode_t>(mode));
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    *error = errno;
    ::close(fd);
    ::unlink(temporary->c_str());
  }
  return file;
}

int replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void remove_file(const char* path) {
  ::unlink(path);
}

int make_directory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

unsigned new_file_mode() {
  // The umask cannot be read without setting it, so it is set to 0 and restored at once. With a
  // mask of 022 the result is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string beside_program(const std::string& file) {
  if (file.empty() || file[0] == '/')
    return file;
  char buffer[PATH_MAX];
  // readlink does not null-terminate, so only `length` bytes are used; on failure the name is
  // returned unchanged.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0)
    return file;
  const std::string program(buffer, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1) + file;
}

// ---- Signals -----------------------------------------------------------------------------------

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// One slot per ending signal, then a last slot for SIGXFSZ.
struct sigaction kept_actions[std::size(ENDING_SIGNALS) + 1];

void set_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

} // namespace

void catch_ending_signals(void (*handler)(int)) {
  for (int signal_number : ENDING_SIGNALS)
    set_handler(signal_number, handler);
  // Ignoring SIGXFSZ makes a write beyond the file-size limit fail with an error instead of ending
  // the process.
  std::signal(SIGXFSZ, SIG_IGN);
}

void keep_signal_handlers() {
  for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i)
    sigaction(ENDING_SIGNALS[i], nullptr, &kept_actions[i]);
  sigaction(SIGXFSZ, nullptr, &kept_actions[std::size(ENDING_SIGNALS)]);
}

void restore_signal_handlers() {
  for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i)
    sigaction(ENDING_SIGNALS[i], &kept_actions[i], nullptr);
  sigaction(SIGXFSZ, &kept_actions[std::size(ENDING_SIGNALS)], nullptr);
}

// Restores the default action and re-raises, so the process ends as if killed by that signal;
// _exit reports 128 + the signal only if raising does not end it.
void end_as_signalled(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

void catch_quit_signals(void (*handler)(int)) {
  // A null handler gives both signals their default action back.
  set_handler(SIGINT, handler != nullptr ? handler : SIG_DFL);
  set_handler(SIGTERM, handler != nullptr ? handler : SIG_DFL);
}

} // namespace veldo::platform
