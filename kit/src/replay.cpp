// The replay driver: runs a program on the headless platform with a script played into it from
// its first event on, ends it with a quit once the script is used up, and saves what it drew and
// played: the log lines, every N-th frame, the final canvas and the sound track.
//
// Files are handled so that a replay can never harm one: the script is opened once and only when
// it is a regular file; no output may be the script or another output; and every output is written
// under a temporary name beside its final one and renamed into place only when complete.
#include "kit_internal.h"
#include "mixer.h"

#include "../platform/backend.h"
#include "../platform/headless/headless_backend.h"
#include "../platform/system.h"

#include "veldo/headless.h"
#include "veldo/kit.h"
#include "veldo/replay.h"

#include <getopt.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace veldo {

namespace {

// A program that takes this many events after the replay's quit will never end on it.
constexpr int QUIT_LIMIT = 1000;
// The largest --every accepted; beyond it no frame would ever be saved anyway.
constexpr long long EVERY_LIMIT = 1000000000LL;
// How many of the script's events a replay plays unless told otherwise: more than a day of play
// (27 h 46 min at 40 ticks a second, where a long game lasts an hour or two), yet under an hour of
// the tool's time even with the table full of flies (about 1,400 events a second on the machine
// this was measured on; 5,500 with the two flies of an idle game). A single line of a hostile
// script can ask for two billion ticks, weeks of work.
constexpr long long DEFAULT_MAX_EVENTS = 4000000LL;
constexpr long long MAX_EVENTS_LIMIT = 1000000000000LL;

constexpr int EXIT_REPLAYED = 0;
constexpr int EXIT_FILE_ERROR = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_CUT_SHORT = 3;

struct Options {
  const char* script = nullptr;
  const char* png = nullptr;
  const char* log = nullptr;
  const char* frames = nullptr;
  const char* wav = nullptr;
  long long every = 1;
  bool every_given = false;
  long long max_events = DEFAULT_MAX_EVENTS;
  bool max_events_given = false;
  bool trace = false;
  bool whole_canvas = false;
  bool help = false;
  bool version = false;
};

// Where a file is: its resolved path and, when it exists, its identity.
struct Place {
  std::string where; // the real path of the file, or of its directory followed by its name
  bool exists = false;
  uint64_t device = 0;
  uint64_t serial = 0;
  unsigned mode = 0; // the permissions of an existing file, which its replacement keeps
};

// One output file. Unless it is something other than a regular file (a device, a pipe), which
// renaming would replace, it is written under a temporary name in its final directory and
// renamed over its final name only once complete: a failure never leaves a partial file behind
// and never empties an earlier one.
struct Output {
  std::string what;  // "log", "picture", "frame", "sound track"
  std::string given; // its name as the messages give it
  Place place;
  bool in_place = false;
  int slot = 0; // its entry in the list of temporary files to remove on a signal
  std::string temporary;
  std::FILE* file = nullptr;
  int error = 0; // the first error met while writing
};

// What one replay keeps while the program runs. The kit calls back into the driver through plain
// functions (the await hook, the headless idle handler, the log observer), so this is
// module-level, as the kit's own state is.
struct ReplayRun {
  Options options;
  std::string name;
  std::FILE* script = nullptr; // until the kit takes it over
  Place script_place;
  std::string frames_where; // the frame directory's resolved path
  Output log;
  Output png;
  Output wav;
  // The sound track's data so far, in bytes, and whether it outgrew what a WAV file can hold.
  uint64_t wav_bytes = 0;
  bool wav_too_long = false;
  bool started = false;
  int quits_sent = 0;
  long long script_events = -1; // the events the program had when the script ended
  bool cut_short = false;
  uint64_t last_frame_event = 0;
  bool frame_failed = false;
  int images_refused = 0;
};

ReplayRun run;

// ---- Temporary files and signals ---------------------------------------------------------------

// The temporary files being written, for a signal handler to remove: the log, the picture, a frame
// and the sound track. A slot's path is only read while its flag is set.
constexpr int TEMPORARY_SLOTS = 4;
constexpr int TEMPORARY_PATH_SIZE = 4096;
char temporary_paths[TEMPORARY_SLOTS][TEMPORARY_PATH_SIZE];
volatile std::sig_atomic_t temporary_set[TEMPORARY_SLOTS];

void track_temporary(int slot, const std::string& path) {
  temporary_set[slot] = 0;
  std::snprintf(temporary_paths[slot], sizeof temporary_paths[slot], "%s", path.c_str());
  temporary_set[slot] = 1;
}

void untrack_temporary(int slot) {
  temporary_set[slot] = 0;
}

void remove_temporaries() {
  for (int slot = 0; slot < TEMPORARY_SLOTS; ++slot) {
    if (temporary_set[slot] != 0)
      platform::remove_file(temporary_paths[slot]);
  }
}

// An interrupted or killed replay has nothing to save: it removes what it was writing and ends as
// the signal would have ended it.
extern "C" void remove_temporaries_and_end(int signal_number) {
  remove_temporaries();
  platform::end_as_signalled(signal_number);
}

// kit_open() makes SIGINT and SIGTERM a quit, but during playback the script's events would
// overwrite it, so the replay takes them over again once the program has started. A file size
// limit becomes a write error with its message rather than a silent end.
void take_over_signals() {
  platform::catch_ending_signals(remove_temporaries_and_end);
}

void save_signals() {
  platform::keep_signal_handlers();
}

void restore_signals() {
  platform::restore_signal_handlers();
}

// ---- Arguments ---------------------------------------------------------------------------------

std::string program_name(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0')
    return "replay";
  const std::string path = argv[0];
  const size_t separator = platform::last_separator(path);
  return separator != std::string::npos ? path.substr(separator + 1) : path;
}

std::string usage_line(const std::string& name) {
  return "usage: " + name +
         " [--png FILE] [--log FILE [--trace]] [--frames DIR [--every N]] [--whole-canvas]"
         " [--wav FILE]"
         " [--max-events N] SCRIPT";
}

void print_help(const std::string& name) {
  std::printf(
      "%s\n"
      "Replays SCRIPT, a recorded script, through the program without a display.\n"
      "  --png FILE        save the final picture, the 601 x 501 the window shows, as PNG\n"
      "  --log FILE        write every line the log window receives; the drawing calls\n"
      "                    after the script's end (the final frame, drawn on the quit)\n"
      "  --trace           with --log: the drawing calls of every frame, not only the "
      "final one\n"
      "  --frames DIR      save the picture after every event as DIR/frame-000001.png, ...\n"
      "  --every N         with --frames: after every N-th event only\n"
      "  --whole-canvas    with --png or --frames: the whole 601 x 540 canvas\n"
      "  --wav FILE        write the sound track, as heard over the replay's time, as WAV\n"
      "  --max-events N    stop after N of the script's events (default %lld)\n"
      "  --help            print this help and exit\n"
      "  --version         print the version and exit\n",
      usage_line(name).c_str(), DEFAULT_MAX_EVENTS);
}

// A positive decimal count up to `limit`, digits only.
bool parse_count(const char* text, long long limit, long long* value) {
  if (text == nullptr || *text == '\0')
    return false;
  long long result = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9')
      return false;
    result = result * 10 + (*c - '0');
    if (result > limit)
      return false;
  }
  *value = result;
  return result > 0;
}

enum OptionId {
  OPTION_PNG = 256,
  OPTION_LOG,
  OPTION_TRACE,
  OPTION_FRAMES,
  OPTION_EVERY,
  OPTION_WAV,
  OPTION_MAX_EVENTS,
  OPTION_WHOLE_CANVAS,
  OPTION_VERSION
};

const struct option LONG_OPTIONS[] = {
    {"png", required_argument, nullptr, OPTION_PNG},
    {"log", required_argument, nullptr, OPTION_LOG},
    {"trace", no_argument, nullptr, OPTION_TRACE},
    {"frames", required_argument, nullptr, OPTION_FRAMES},
    {"every", required_argument, nullptr, OPTION_EVERY},
    {"wav", required_argument, nullptr, OPTION_WAV},
    {"max-events", required_argument, nullptr, OPTION_MAX_EVENTS},
    {"whole-canvas", no_argument, nullptr, OPTION_WHOLE_CANVAS},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

std::string option_name(int id) {
  for (const struct option& entry : LONG_OPTIONS) {
    if (entry.name != nullptr && entry.val == id)
      return std::string("--") + entry.name;
  }
  return std::string("-") + static_cast<char>(id);
}

// Takes a file or directory name; false with the reason when it is empty or the option came twice.
bool take_name(int id, const char** slot, std::string* why) {
  if (*slot != nullptr) {
    *why = option_name(id) + " given twice";
    return false;
  }
  if (optarg[0] == '\0') {
    *why = option_name(id) + " needs a value";
    return false;
  }
  *slot = optarg;
  return true;
}

bool take_count(int id, long long limit, long long* value, bool* given, std::string* why) {
  if (*given) {
    *why = option_name(id) + " given twice";
    return false;
  }
  if (!parse_count(optarg, limit, value)) {
    *why = option_name(id) + " needs a whole number from 1 to " + std::to_string(limit) +
           ", not \"" + optarg + "\"";
    return false;
  }
  *given = true;
  return true;
}

bool parse_arguments(int argc, char** argv, Options* options, std::string* why) {
  optind = 0; // start afresh: a process may run more than one replay
  opterr = 0; // the reasons are given here, in the tool's own words
  int id;
  while ((id = getopt_long(argc, argv, ":h", LONG_OPTIONS, nullptr)) != -1) {
    switch (id) {
    case OPTION_PNG:
      if (!take_name(id, &options->png, why))
        return false;
      break;
    case OPTION_LOG:
      if (!take_name(id, &options->log, why))
        return false;
      break;
    case OPTION_FRAMES:
      if (!take_name(id, &options->frames, why))
        return false;
      break;
    case OPTION_WAV:
      if (!take_name(id, &options->wav, why))
        return false;
      break;
    case OPTION_EVERY:
      if (!take_count(id, EVERY_LIMIT, &options->every, &options->every_given, why))
        return false;
      break;
    case OPTION_MAX_EVENTS:
      if (!take_count(id, MAX_EVENTS_LIMIT, &options->max_events, &options->max_events_given, why))
        return false;
      break;
    case OPTION_TRACE:
      options->trace = true;
      break;
    case OPTION_WHOLE_CANVAS:
      options->whole_canvas = true;
      break;
    case 'h':
      options->help = true;
      return true;
    case OPTION_VERSION:
      options->version = true;
      return true;
    case ':':
      *why = std::string(argv[optind - 1]) + " needs a value";
      return false;
    default:
      // An option this tool does not have, or a value given to one that takes none.
      if (optopt == OPTION_TRACE || optopt == OPTION_WHOLE_CANVAS || optopt == 'h' ||
          optopt == OPTION_VERSION)
        *why = option_name(optopt) + " takes no value";
      else if (optopt != 0)
        *why = std::string("unknown option -") + static_cast<char>(optopt);
      else
        *why = std::string("unknown option ") + argv[optind - 1];
      return false;
    }
  }
  for (int i = optind; i < argc; ++i) {
    if (options->script != nullptr) {
      *why = std::string("one script only, not also ") + argv[i];
      return false;
    }
    options->script = argv[i];
  }
  if (options->every_given && options->frames == nullptr) {
    *why = "--every goes with --frames";
    return false;
  }
  if (options->trace && options->log == nullptr) {
    *why = "--trace goes with --log";
    return false;
  }
  if (options->whole_canvas && options->png == nullptr && options->frames == nullptr) {
    *why = "--whole-canvas goes with --png or --frames";
    return false;
  }
  if (options->script == nullptr) {
    *why = "no script given";
    return false;
  }
  return true;
}

// ---- Where files are ---------------------------------------------------------------------------

bool fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", run.name.c_str(), message.c_str());
  return false;
}

bool fail_errno(const std::string& what, const std::string& path, int error) {
  return fail(what + " " + path + ": " + std::strerror(error));
}

std::string directory_of(const std::string& where) {
  const size_t slash = where.rfind('/');
  return slash == 0 ? "/" : where.substr(0, slash);
}

std::string name_of(const std::string& where) {
  return where.substr(where.rfind('/') + 1);
}

bool same_file(const Place& a, const Place& b) {
  return a.where == b.where ||
         (a.exists && b.exists && a.device == b.device && a.serial == b.serial);
}

// Whether a place bears one of the frames' names, frame-NNNNNN.png, in the frame directory.
bool is_frame_name(const Place& place) {
  if (run.options.frames == nullptr || directory_of(place.where) != run.frames_where)
    return false;
  const std::string name = name_of(place.where);
  const std::string prefix = "frame-";
  const std::string suffix = ".png";
  if (name.size() < prefix.size() + 6 + suffix.size() || name.rfind(prefix, 0) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
    if (name[i] < '0' || name[i] > '9')
      return false;
  }
  return true;
}

// ---- The script --------------------------------------------------------------------------------

// Opens the script once, for the whole replay: the kit plays from this very handle. Only a
// regular file is taken. The open never waits, so a named pipe, whether or not anything holds its
// other end, is refused at once like a device or a directory.
bool open_script() {
  const char* script = run.options.script;
  platform::FileFacts facts;
  int error = 0;
  run.script = platform::open_regular_file(script, platform::FileUse::Read, &facts, &error);
  if (run.script == nullptr) {
    if (error == platform::NOT_A_REGULAR_FILE)
      return fail(std::string("cannot read the script ") + script + ": not a regular file");
    return fail_errno("cannot read the script", script, error);
  }
  run.script_place.exists = true;
  run.script_place.device = facts.device;
  run.script_place.serial = facts.serial;
  if ((error = platform::resolve_path(script, &run.script_place.where)) != 0)
    return fail_errno("cannot read the script", script, error);
  return true;
}

// ---- Outputs -----------------------------------------------------------------------------------

// Finds where an output goes, before anything is written.
bool locate_output(Output& output) {
  const std::string& path = output.given;
  if (platform::last_separator(path) == path.size() - 1)
    return fail_errno("cannot write the " + output.what, path, EISDIR);
  platform::FileFacts facts;
  int error = platform::file_facts(path, &facts);
  if (error != 0)
    return fail_errno("cannot write the " + output.what, path, error);
  if (facts.exists) {
    if (facts.directory)
      return fail_errno("cannot write the " + output.what, path, EISDIR);
    output.place.exists = true;
    output.place.device = facts.device;
    output.place.serial = facts.serial;
    output.place.mode = facts.mode;
    output.in_place = !facts.regular;
    // Renaming would replace a file its owner made read-only; writing it in place would not.
    if (!output.in_place && (error = platform::check_writable(path)) != 0)
      return fail_errno("cannot write the " + output.what, path, error);
  }
  if ((error = platform::resolve_path(path, &output.place.where)) != 0)
    return fail_errno("cannot write the " + output.what, path, error);
  return true;
}

// Opens an output for writing: a temporary file beside its final name (made anew, so that it
// follows no link), or the device or pipe itself, which must take the data without waiting for a
// reader.
bool open_output(Output& output) {
  int error = 0;
  if (output.in_place) {
    output.file = platform::open_in_place(output.given, &error);
  } else {
    output.file = platform::create_temporary_beside(
        output.place.where, output.place.exists ? output.place.mode : platform::new_file_mode(),
        &output.temporary, &error);
    if (output.file != nullptr)
      track_temporary(output.slot, output.temporary);
  }
  if (output.file == nullptr)
    return fail_errno("cannot write the " + output.what, output.given, error);
  return true;
}

// Closes an output. A complete one written without error takes its final name; anything else is
// removed, and the message names the reason.
bool finish_output(Output& output, bool complete) {
  if (output.file == nullptr)
    return true;
  if (std::fflush(output.file) != 0 && output.error == 0)
    output.error = errno;
  if (std::fclose(output.file) != 0 && output.error == 0)
    output.error = errno;
  output.file = nullptr;
  if (!output.in_place) {
    if (complete && output.error == 0)
      output.error = platform::replace_file(output.temporary, output.place.where);
    if (!complete || output.error != 0)
      platform::remove_file(output.temporary.c_str());
    untrack_temporary(output.slot);
  }
  if (complete && output.error != 0)
    return fail_errno("cannot write the " + output.what, output.given, output.error);
  return true;
}

// Writes the picture into an open output as PNG: what the window shows, or the whole canvas.
void write_canvas(Output& output) {
  if (int error = kit_write_canvas_png(output.file, run.options.whole_canvas);
      error != 0 && output.error == 0)
    output.error = error;
}

// The frame directory is made when it is missing (one level, as mkdir makes it).
bool make_frame_directory() {
  const char* directory = run.options.frames;
  if (int error = platform::make_directory(directory); error != 0 && error != EEXIST)
    return fail_errno("cannot write frames in", directory, error);
  platform::FileFacts facts;
  if (int error = platform::file_facts(directory, &facts); error != 0)
    return fail_errno("cannot write frames in", directory, error);
  if (!facts.exists)
    return fail_errno("cannot write frames in", directory, ENOENT);
  if (!facts.directory)
    return fail_errno("cannot write frames in", directory, ENOTDIR);
  return true;
}

// Refuses outputs that would overwrite the script or each other: two names for one file, links
// included, and a name the frames will take.
bool check_places() {
  Output* outputs[] = {&run.log, &run.png, &run.wav};
  for (Output* output : outputs) {
    if (output->given.empty())
      continue;
    const std::string refused = "cannot write the " + output->what + " " + output->given + ": ";
    if (same_file(output->place, run.script_place))
      return fail(refused + "it is the script");
    if (output->place.where == run.frames_where)
      return fail(refused + "it is the frame directory");
    if (is_frame_name(output->place))
      return fail(refused + "a frame will take its name");
  }
  for (size_t i = 0; i < std::size(outputs); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (!outputs[i]->given.empty() && !outputs[j]->given.empty() &&
          same_file(outputs[i]->place, outputs[j]->place))
        return fail("cannot write the " + outputs[i]->what + " " + outputs[i]->given +
                    ": it is the same file as the " + outputs[j]->what + " " + outputs[j]->given);
    }
  }
  if (is_frame_name(run.script_place))
    return fail(std::string("cannot write frames in ") + run.options.frames + ": the script " +
                run.options.script + " has a frame's name there");
  return true;
}

// ---- The sound track ---------------------------------------------------------------------------

// A WAV file's sizes are 32-bit: its data may hold this many bytes, 6 h 45 min of sound.
constexpr uint64_t WAV_DATA_LIMIT = (0xFFFFFFFFull - 36) / 4 * 4;
// What the header says while the sizes are not known yet, and what it keeps in a pipe, which
// cannot be rewound: "as long as it goes on", as programs writing WAV to a pipe give it.
constexpr uint32_t WAV_SIZE_UNKNOWN = 0xFFFFFFFFu;

void put_le32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void put_le16(unsigned char* at, uint16_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

// The 44 bytes in front of a track of `data_bytes` bytes of 44,100 Hz 16-bit stereo PCM.
void wav_header(unsigned char* header, uint32_t riff_size, uint32_t data_size) {
  std::memcpy(header, "RIFF", 4);
  put_le32(header + 4, riff_size);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put_le32(header + 16, 16);
  put_le16(header + 20, 1); // PCM
  put_le16(header + 22, 2);
  put_le32(header + 24, sound::SAMPLE_RATE);
  put_le32(header + 28, sound::SAMPLE_RATE * 4);
  put_le16(header + 32, 4);
  put_le16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  put_le32(header + 40, data_size);
}

void write_track_bytes(const void* bytes, size_t size) {
  if (std::fwrite(bytes, 1, size, run.wav.file) != size && run.wav.error == 0)
    run.wav.error = errno;
}

bool start_track() {
  unsigned char header[44];
  wav_header(header, WAV_SIZE_UNKNOWN, WAV_SIZE_UNKNOWN);
  write_track_bytes(header, sizeof header);
  return true;
}

// The headless clock hands over the stream as it moves: every frame from the start of the
// program's time, little-endian whatever the machine.
void write_track(const int16_t* frames, int count) {
  if (run.wav_too_long || run.wav.error != 0)
    return;
  const uint64_t bytes = static_cast<uint64_t>(count) * 4;
  if (run.wav_bytes + bytes > WAV_DATA_LIMIT) {
    run.wav_too_long = true;
    return;
  }
  unsigned char block[4 * 4096];
  for (int done = 0; done < count;) {
    const int n = std::min(count - done, 4096);
    for (int i = 0; i < 2 * n; ++i)
      put_le16(block + 2 * i, static_cast<uint16_t>(frames[2 * done + i]));
    write_track_bytes(block, static_cast<size_t>(n) * 4);
    done += n;
  }
  run.wav_bytes += bytes;
}

// Gives the header its sizes, where the file can be rewound.
bool finish_track() {
  if (run.wav_too_long) {
    finish_output(run.wav, false);
    return fail("cannot write the sound track " + run.wav.given +
                ": it lasts longer than a WAV file can hold (6 h 45 min)");
  }
  if (std::fflush(run.wav.file) == 0 && std::fseek(run.wav.file, 0, SEEK_SET) == 0) {
    unsigned char header[44];
    const auto data_size = static_cast<uint32_t>(run.wav_bytes);
    wav_header(header, data_size + 36, data_size);
    write_track_bytes(header, sizeof header);
  } else if (!run.wav.in_place && run.wav.error == 0) {
    run.wav.error = errno;
  }
  return finish_output(run.wav, true);
}

// Checks the script and every output before the program starts, so that a replay never runs only
// to find at its end that its result cannot be kept.
bool prepare_files() {
  if (!open_script())
    return false;
  if (run.options.frames != nullptr) {
    std::string directory = run.options.frames;
    while (directory.size() > 1 && platform::last_separator(directory) == directory.size() - 1)
      directory.pop_back();
    if (int error = platform::resolve_path(directory, &run.frames_where); error != 0)
      return fail_errno("cannot write frames in", run.options.frames, error);
  }
  if (run.options.log != nullptr && !locate_output(run.log))
    return false;
  if (run.options.png != nullptr && !locate_output(run.png))
    return false;
  if (run.options.wav != nullptr && !locate_output(run.wav))
    return false;
  if (!check_places())
    return false;
  if (run.options.frames != nullptr && !make_frame_directory())
    return false;
  return (run.options.log == nullptr || open_output(run.log)) &&
         (run.options.png == nullptr || open_output(run.png)) &&
         (run.options.wav == nullptr || (open_output(run.wav) && start_track()));
}

// ---- Watching the program ----------------------------------------------------------------------

void write_log_line(const char* line) {
  if (std::fputs(line, run.log.file) < 0 && run.log.error == 0)
    run.log.error = errno;
}

// As Ctrl+L does, but only ever on: a log that is on already stays on.
void turn_logging_on() {
  if (!kit.logging_enabled)
    kit_run_command(MENU_LOGGING);
}

// Saves the canvas when the program has just finished with its N-th, 2N-th, ... event. The
// frames are numbered from 1 without gaps, which is what video encoders read. A frame replaces
// whatever bears its name, a link included, without following it.
void save_due_frame() {
  if (run.options.frames == nullptr || run.frame_failed)
    return;
  uint64_t events = platform::events_returned();
  uint64_t every = static_cast<uint64_t>(run.options.every);
  if (events == 0 || events % every != 0 || events == run.last_frame_event)
    return;
  run.last_frame_event = events;
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png",
                static_cast<unsigned long long>(events / every));
  Output frame;
  frame.what = "frame";
  frame.given = std::string(run.options.frames) + "/" + name;
  frame.place.where = run.frames_where + "/" + name;
  frame.slot = 2;
  if (platform::canvas_surface() == nullptr || !open_output(frame)) {
    run.frame_failed = true;
    return;
  }
  write_canvas(frame);
  run.frame_failed = !finish_output(frame, true);
}

// A script may ask for more events than a replay should take. Once the program has had the most
// it may, the replay ends there as at the end of the script, if the script holds more: the event
// read ahead to know is not delivered.
void stop_at_the_limit() {
  if (!kit.playing_back ||
      platform::events_returned() < static_cast<uint64_t>(run.options.max_events))
    return;
  const bool more = kit.periodic_run_count > 0 || kit_script_read() == 1;
  kit.pending = PendingEvent();
  if (more) {
    kit_stop_playback();
    run.cut_short = true;
  }
}

// The start of every kit_await_event() call: the program is done with its previous event.
void on_await() {
  if (!run.started) {
    run.started = true;
    take_over_signals();
    // Nobody sees the log window of a replay: hidden, it keeps its lines without drawing them.
    kit_show_log_window(0);
    if (run.options.trace)
      turn_logging_on();
    kit_script_read_from(run.script);
    run.script = nullptr;
    kit_run_command(MENU_PLAYBACK);
  }
  save_due_frame();
  stop_at_the_limit();
}

// Just before kit_await_event() returns an event: a tick of the script takes the time a tick took
// when it was recorded, so the replay's virtual time (and its sound track) runs as the recorded
// program's did.
void on_event(int kind) {
  if (kind == VELDO_PERIODIC && run.started && run.quits_sent == 0)
    platform::headless_clock::pass_tick(kit.graphics_window, TICK_TIMER_ID);
}

// The headless platform calls this when the kit would wait with nothing queued, before its clock
// moves on. Playback never waits, so once it has started the kit comes here only when the script
// has no more events: the replay's end. The quit posted here is the program's very next event.
void on_idle() {
  if (!run.started || kit.playing_back || kit.play_one_requested)
    return;
  if (run.quits_sent == 0) {
    run.script_events = static_cast<long long>(platform::events_returned());
    turn_logging_on();
  }
  if (run.quits_sent >= QUIT_LIMIT) {
    std::fprintf(stderr, "%s: the program did not end after %d quits\n", run.name.c_str(),
                 QUIT_LIMIT);
    remove_temporaries();
    std::exit(EXIT_FILE_ERROR);
  }
  ++run.quits_sent;
  platform::post_quit_message(0);
}

// A picture the program could not load makes a replay that cannot show what was recorded: each
// one is named on stderr as the log names it, and the replay's status says so.
void on_image_refused(const char* path, const char* why) {
  ++run.images_refused;
  std::fprintf(stderr, "%s: cannot load the image %s: %s\n", run.name.c_str(), path, why);
}

bool save_final_png() {
  if (platform::canvas_surface() == nullptr) {
    finish_output(run.png, false);
    return fail("cannot write the picture " + run.png.given + ": the program never opened the kit");
  }
  write_canvas(run.png);
  return finish_output(run.png, true);
}

// Puts the kit back as the headless tests expect it: no hooks of the driver left behind.
void detach() {
  kit.replay_await_hook = nullptr;
  kit.replay_image_refused_hook = nullptr;
  kit.replay_event_hook = nullptr;
  platform::headless_clock::set_sound_listener(nullptr);
  kit_set_log_observer(nullptr);
  headless::set_idle_handler(nullptr);
  if (run.script != nullptr) {
    std::fclose(run.script);
    run.script = nullptr;
  }
}

// Closes whatever the checks before the run had opened.
void abandon_files() {
  finish_output(run.log, false);
  finish_output(run.png, false);
  finish_output(run.wav, false);
  if (run.script != nullptr) {
    std::fclose(run.script);
    run.script = nullptr;
  }
}

int replay(int (*program)()) {
  run.log.what = "log";
  run.log.slot = 0;
  if (run.options.log != nullptr)
    run.log.given = run.options.log;
  run.png.what = "picture";
  run.png.slot = 1;
  if (run.options.png != nullptr)
    run.png.given = run.options.png;
  run.wav.what = "sound track";
  run.wav.slot = 3;
  if (run.options.wav != nullptr)
    run.wav.given = run.options.wav;
  save_signals();
  take_over_signals();
  if (!prepare_files()) {
    abandon_files();
    restore_signals();
    return EXIT_FILE_ERROR;
  }

  headless::reset();
  kit.script_path = run.options.script;
  kit.replay_await_hook = on_await;
  kit.replay_image_refused_hook = on_image_refused;
  kit.replay_event_hook = on_event;
  if (run.wav.file != nullptr)
    platform::headless_clock::set_sound_listener(write_track);
  kit_set_log_observer(run.log.file != nullptr ? write_log_line : nullptr);
  headless::set_idle_handler(on_idle);
  // The recorded program was seeded as the script's first generator line says; seeded so from its
  // start, the program draws the numbers it drew before that line came too.
  if (uint64_t seed = 0; kit_script_first_seed(run.script, &seed))
    kit_random_restore(seed, 0);

  program();

  take_over_signals();
  save_due_frame();
  detach();
  bool ok = true;
  if (run.png.file != nullptr)
    ok = save_final_png() && ok;
  ok = finish_output(run.log, true) && ok;
  if (run.wav.file != nullptr)
    ok = finish_track() && ok;
  restore_signals();
  if (run.script_events == 0)
    std::fprintf(stderr, "%s: warning: no event could be replayed from %s\n", run.name.c_str(),
                 run.options.script);
  if (run.cut_short)
    std::fprintf(stderr,
                 "%s: the script %s holds more than %lld events; the replay stopped after the "
                 "first %lld (--max-events)\n",
                 run.name.c_str(), run.options.script, run.options.max_events,
                 run.options.max_events);
  if (run.images_refused > 0)
    std::fprintf(stderr,
                 "%s: the replay needs the image files the program loads, as the recording had "
                 "them: in the working directory, beside the script %s, or beside the program\n",
                 run.name.c_str(), run.options.script);
  if (!ok || run.frame_failed || run.images_refused > 0)
    return EXIT_FILE_ERROR;
  return run.cut_short ? EXIT_CUT_SHORT : EXIT_REPLAYED;
}

} // namespace

} // namespace veldo

using namespace veldo;

extern "C" int kit_replay_main(int argc, char** argv, int (*program)(void)) {
  run = ReplayRun();
  run.name = program_name(argc, argv);
  std::string why;
  if (!parse_arguments(argc, argv, &run.options, &why)) {
    std::fprintf(stderr, "%s: %s\n%s\n", run.name.c_str(), why.c_str(),
                 usage_line(run.name).c_str());
    return EXIT_USAGE;
  }
  if (run.options.help) {
    print_help(run.name);
    return EXIT_REPLAYED;
  }
  if (run.options.version) {
    std::printf("%s (VELDO) %s\n", run.name.c_str(), VELDO_VERSION);
    return EXIT_REPLAYED;
  }
  return replay(program);
}
