// Files and signals on Windows.
//
// Paths are the C library's: in the system's code page, as the command line brings them, and
// either separator. A file's identity is its volume's serial number and its file index, which
// Windows gives for an open handle. Windows has no file permissions of POSIX's kind: a file is
// read-only or not, so a new file or a replacement is always writable.
#include "../system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <random>

namespace veldo::platform {

namespace {

// The errno value closest to a Windows error.
int errno_of(DWORD error) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH:
  case ERROR_BAD_PATHNAME:
    return ENOENT;
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_WRITE_PROTECT:
    return EACCES;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    return EEXIST;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return ENOSPC;
  case ERROR_DIRECTORY:
    return ENOTDIR;
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return ENOMEM;
  case ERROR_FILENAME_EXCED_RANGE:
    return ENAMETOOLONG;
  case ERROR_PIPE_BUSY:
    return EBUSY;
  case ERROR_INVALID_NAME:
  case ERROR_INVALID_PARAMETER:
    return EINVAL;
  default:
    return EIO;
  }
}

int last_errno() {
  return errno_of(GetLastError());
}

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// Why a file cannot be made at `path` when Windows says its path was not found: its folder is a
// file, or is not there.
int missing_folder_error(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos)
    return ENOENT;
  const DWORD attributes = GetFileAttributesA(path.substr(0, separator).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
             ? ENOTDIR
             : ENOENT;
}

// What an open handle is. Only a disk file that is not a directory is a regular file; a console,
// a device or a pipe is something else.
void take_facts(HANDLE handle, FileFacts* facts) {
  *facts = FileFacts();
  facts->exists = true;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)) {
    facts->directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts->regular = !facts->directory;
    facts->device = info.dwVolumeSerialNumber;
    facts->serial = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    facts->mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  }
}

// A handle to what the path names, for its facts only (a directory too). Opening a pipe or a
// device this way takes nothing from it and never waits.
HANDLE open_for_facts(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A C stream over a handle, which it then owns. nullptr with the error when that fails, the
// handle closed.
std::FILE* stream_of(HANDLE handle, int flags, const char* mode, int* error) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    *error = errno;
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, mode);
  if (file == nullptr) {
    *error = errno;
    _close(fd);
  }
  return file;
}

} // namespace

int file_facts(const std::string& path, FileFacts* facts) {
  *facts = FileFacts();
  HANDLE handle = open_for_facts(path);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = last_errno();
    return error == ENOENT ? 0 : error;
  }
  take_facts(handle, facts);
  CloseHandle(handle);
  return 0;
}

int check_writable(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return last_errno();
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? EACCES : 0;
}

std::FILE* open_regular_file(const std::string& path, FileUse use, FileFacts* facts, int* error) {
  const bool writing = use == FileUse::WriteText;
  // A directory cannot be opened as a file at all; it is told apart first.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = EISDIR;
    return nullptr;
  }
  // Other programs may read the file meanwhile (a script being recorded), and it may be removed.
  HANDLE handle =
      CreateFileA(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  writing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = last_errno();
    return nullptr;
  }
  FileFacts found;
  take_facts(handle, &found);
  if (!found.regular) {
    CloseHandle(handle);
    *error = found.directory ? EISDIR : NOT_A_REGULAR_FILE;
    return nullptr;
  }
  if (writing && !SetEndOfFile(handle)) {
    *error = last_errno();
    CloseHandle(handle);
    return nullptr;
  }
  // Read as it is (a stray Ctrl+Z is no end of file here); written as text, each line feed
  // becoming a carriage return and a line feed.
  std::FILE* file = writing ? stream_of(handle, _O_WRONLY | _O_TEXT, "wt", error)
                            : stream_of(handle, _O_RDONLY | _O_BINARY, "rb", error);
  if (file != nullptr && facts != nullptr)
    *facts = found;
  return file;
}

std::FILE* open_in_place(const std::string& path, int* error) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = last_errno();
    return nullptr;
  }
  return stream_of(handle, _O_WRONLY | _O_BINARY, "wb", error);
}

size_t last_separator(const std::string& path) {
  return path.find_last_of("/\\");
}

bool is_absolute_path(const std::string& path) {
  return (!path.empty() && is_separator(path[0])) || (path.size() > 1 && path[1] == ':');
}

int resolve_path(const std::string& path, std::string* where) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full)
    return length == 0 ? last_errno() : ENAMETOOLONG;
  std::string resolved(full, length);
  // An existing file's final path follows its links; anything still to be made needs its folder.
  HANDLE handle = open_for_facts(resolved);
  if (handle != INVALID_HANDLE_VALUE) {
    char final_path[MAX_PATH * 4];
    const DWORD final_length = GetFinalPathNameByHandleA(handle, final_path, sizeof final_path,
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    if (final_length > 0 && final_length < sizeof final_path) {
      resolved.assign(final_path, final_length);
      // The "\\?\" before a drive letter is not part of the name a user knows.
      if (resolved.rfind("\\\\?\\", 0) == 0 && resolved.size() > 6 && resolved[5] == ':')
        resolved.erase(0, 4);
    }
  } else {
    const size_t separator = last_separator(resolved);
    const std::string folder = resolved.substr(0, separator + 1);
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return last_errno();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return ENOTDIR;
  }
  for (char& c : resolved)
    if (c == '\\')
      c = '/';
  *where = resolved;
  return 0;
}

std::FILE* create_temporary_beside(const std::string& path, unsigned mode, std::string* temporary,
                                   int* error) {
  (void)mode;
  const size_t separator = last_separator(path);
  const std::string folder = separator == std::string::npos ? "" : path.substr(0, separator + 1);
  const std::string stem = folder + "." + path.substr(folder.size()) + ".";
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::minstd_rand chooser(static_cast<unsigned>(GetTickCount64() ^ GetCurrentProcessId()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = stem;
    for (int i = 0; i < 6; ++i)
      *temporary += LETTERS[chooser() % (sizeof LETTERS - 1)];
    HANDLE handle = CreateFileA(temporary->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      std::FILE* file = stream_of(handle, _O_WRONLY | _O_BINARY, "wb", error);
      if (file == nullptr)
        DeleteFileA(temporary->c_str());
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
      *error = last_errno();
      if (*error == ENOENT)
        *error = missing_folder_error(*temporary);
      return nullptr;
    }
  }
  *error = EEXIST;
  return nullptr;
}

int replace_file(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  const int error = last_errno();
  // Windows refuses to replace a folder as it refuses what it may not touch; say which.
  const DWORD attributes = GetFileAttributesA(to.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
             ? EISDIR
             : error;
}

void remove_file(const char* path) {
  DeleteFileA(path);
}

int make_directory(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr))
    return 0;
  const int error = last_errno();
  return error == ENOENT ? missing_folder_error(path) : error;
}

unsigned new_file_mode() {
  return 0666;
}

std::string beside_program(const std::string& file) {
  if (file.empty() || is_separator(file[0]) || (file.size() > 1 && file[1] == ':'))
    return file;
  wchar_t program[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4)
    return file;
  DWORD folder_length = length;
  while (folder_length > 0 && program[folder_length - 1] != L'\\' &&
         program[folder_length - 1] != L'/')
    --folder_length;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, program, static_cast<int>(folder_length),
                                        nullptr, 0, nullptr, nullptr);
  std::string folder(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, program, static_cast<int>(folder_length), folder.data(), bytes,
                      nullptr, nullptr);
  return folder + file;
}

// ---- Signals -----------------------------------------------------------------------------------

// The C library's signals: Ctrl+C (SIGINT) and Ctrl+Break (SIGBREAK) from a console, and a
// termination request raised in the process. Windows has no hang-up, broken pipe or file size
// limit signal: a broken pipe or a full disk is a write error anyway.

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGBREAK};
void (*kept_handlers[3])(int) = {SIG_DFL, SIG_DFL, SIG_DFL};

} // namespace

void catch_ending_signals(void (*handler)(int)) {
  for (int signal_number : ENDING_SIGNALS)
    std::signal(signal_number, handler);
}

void keep_signal_handlers() {
  for (int i = 0; i < 3; ++i) {
    kept_handlers[i] = std::signal(ENDING_SIGNALS[i], SIG_DFL);
    std::signal(ENDING_SIGNALS[i], kept_handlers[i]);
  }
}

void restore_signal_handlers() {
  for (int i = 0; i < 3; ++i)
    std::signal(ENDING_SIGNALS[i], kept_handlers[i]);
}

void end_as_signalled(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  _exit(3);
}

void catch_quit_signals(void (*handler)(int)) {
  std::signal(SIGINT, handler != nullptr ? handler : SIG_DFL);
  std::signal(SIGTERM, handler != nullptr ? handler : SIG_DFL);
}

} // namespace veldo::platform
