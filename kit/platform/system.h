// What the kit needs of the operating system apart from the display: its files and the signals
// that end a process, the same on every system. Each system has one implementation of it
// (posix/system.cpp, win32/system.cpp); whichever backend is chosen, a Linux build uses the first
// and a Windows build the second.
//
// The kit's own files (a script, a picture, a replay's outputs) are opened only when they are
// regular files, never by an open that could wait, and what the kit writes appears whole or not
// at all. Errors are errno values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace veldo::platform {

// ---- Files -------------------------------------------------------------------------------------

// The error for something that exists but is neither a regular file nor a directory (a named
// pipe, a device).
constexpr int NOT_A_REGULAR_FILE = -1;

struct FileFacts {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  // Together, the file's identity: two names of one file, links included, give the same pair.
  uint64_t device = 0;
  uint64_t serial = 0;
  unsigned mode = 0; // its permissions, which a file that replaces it keeps
};

// What `path` names, links followed: 0 (with facts->exists false when nothing is there), or the
// error that kept it from being known.
int file_facts(const std::string& path, FileFacts* facts);

// 0 when the process may write the existing file `path`, or the reason it may not.
int check_writable(const std::string& path);

// How a regular file is opened: its bytes as they are, or emptied (made when missing) for lines
// of text, which end as this system's text files end them.
enum class FileUse { Read, WriteText };

// Opens `path` only when it is a regular file, and without ever waiting (a named pipe would block
// a plain open until its other end came). nullptr with the error otherwise: EISDIR for a
// directory, NOT_A_REGULAR_FILE for anything else, which is left closed, unread and untouched.
// `facts` (when given) receives what the file is.
std::FILE* open_regular_file(const std::string& path, FileUse use, FileFacts* facts, int* error);

// Opens something that is not a regular file (a device, a pipe) for writing where it is, without
// waiting for a reader. nullptr with the error otherwise.
std::FILE* open_in_place(const std::string& path, int* error);

// The real path of what `path` names or, for something still to be made (or a link that leads
// nowhere), the real path of its folder joined with its own name; folders are separated by '/' on
// every system. 0, or the error that kept the folder from being found.
int resolve_path(const std::string& path, std::string* where);

// The position of the separator before the last name of `path`, or npos.
size_t last_separator(const std::string& path);

// Whether `path` starts from the root of the file system (or, on Windows, from a drive), rather
// than from the working directory.
bool is_absolute_path(const std::string& path);

// A new file for bytes beside `path` (in the same folder, so that replace_file() can move it there
// at once), with the permissions `mode`; its name in *temporary. nullptr with the error.
std::FILE* create_temporary_beside(const std::string& path, unsigned mode, std::string* temporary,
                                   int* error);

// Moves the file `from` to `to` at once, replacing what is there. 0 or the error.
int replace_file(const std::string& from, const std::string& to);

// Removes a file. Safe in a signal handler.
void remove_file(const char* path);

// Makes one folder. 0, EEXIST when something is there already, or the error.
int make_directory(const std::string& path);

// The permissions a new file gets: 0666 less what the process masks out.
unsigned new_file_mode();

// A file the kit names relative to the program (the fonts a Windows build ships beside it): its
// path in the folder the running program's file is in, in UTF-8. A path from the root of the file
// system is returned as it is.
std::string beside_program(const std::string& file);

// ---- Signals -----------------------------------------------------------------------------------

// Every signal that would end the process (Ctrl+C and a termination request; where the system has
// them, a hang-up and a broken pipe) calls `handler`, and a file grown past the process's size
// limit is a write error instead of the end. The handler must end the process, with
// end_as_signalled() when nothing else is to be done.
void catch_ending_signals(void (*handler)(int));
// Keeps the handlers in place before catch_ending_signals(), and puts them back.
void keep_signal_handlers();
void restore_signal_handlers();
// Ends the process as `signal_number` would have without a handler. Safe in a signal handler.
[[noreturn]] void end_as_signalled(int signal_number);

// Ctrl+C and a termination request call `handler` (nullptr: their default handling, which ends
// the process).
void catch_quit_signals(void (*handler)(int));

} // namespace veldo::platform
