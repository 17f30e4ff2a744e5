// Pictures: loading a picture file into the image table (where to find it, the limits, the reason
// a file is refused), drawing an image or a part of it with the corrections and log lines of every
// drawing call, and the image's size and release.
#include "../platform/system.h"
#include "draw.h"
#include "image_decode.h"
#include "kit_internal.h"

#include <veldo/kit.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace veldo {

namespace {

// Every image held takes 4 bytes a pixel; together they may take this much.
constexpr int64_t IMAGES_MEMORY_LIMIT = int64_t{256} << 20;
// The image numbers a run can give out (each costs a slot of the table for the rest of the run).
constexpr size_t IMAGE_NUMBER_LIMIT = size_t{1} << 24;
// check_scale() clamps any scale passed to kit_draw_image_part() into the range 1 to 64.
constexpr int MAX_SCALE = 64;

// ---- Finding the file --------------------------------------------------------------------------

// Where a relative path may be: the working directory, then the script's folder (in a replay, the
// replayed script's: the recording found its pictures where it wrote the script), then the
// program's own folder. Each folder once, in that order, with its real path for the message.
struct Place {
  // The candidate path, exactly as built. This is what gets opened if a file exists there.
  std::string path;
  // The resolved directory without its trailing separator, or "." when the path has none. It is
  // used to drop duplicate places and is listed in the not-found message.
  std::string folder;
};

std::vector<Place> places_for(const std::string& path) {
  std::vector<std::string> candidates{path};
  // An absolute path yields a single candidate. The script's folder is only added when
  // kit.script_path contains a separator.
  if (!platform::is_absolute_path(path)) {
    const size_t separator = platform::last_separator(kit.script_path);
    if (separator != std::string::npos)
      candidates.push_back(kit.script_path.substr(0, separator + 1) + path);
    candidates.push_back(platform::beside_program(path));
  }
  std::vector<Place> places;
  for (const std::string& candidate : candidates) {
    std::string where;
    // When resolving fails (a nonzero result), the candidate as written stands in for its real
    // path.
    if (platform::resolve_path(candidate, &where) != 0)
      where = candidate;
    const size_t separator = platform::last_separator(where);
    Place place{candidate, separator == std::string::npos ? "." : where.substr(0, separator)};
    // A later candidate whose folder is already listed is dropped, so the first one wins. For
    // example, when the working directory is the script's folder, only two places remain.
    bool again = false;
    for (const Place& other : places)
      again = again || other.folder == place.folder;
    if (!again)
      places.push_back(place);
  }
  return places;
}

// The folders a missing file was looked for in, for its message.
std::string folders_of(const std::vector<Place>& places) {
  std::string list;
  for (const Place& place : places)
    list += (list.empty() ? "" : ", ") + place.folder;
  return list;
}

// ---- Reading it --------------------------------------------------------------------------------

size_t read_file(void* user, char* data, size_t size) {
  // fread returns how many bytes were actually read, which is fewer than asked at end of file or
  // on an error.
  return std::fread(data, 1, size, static_cast<std::FILE*>(user));
}

void skip_file(void* user, size_t count) {
  // Any fseek failure is ignored here; a later read will fail instead.
  std::fseek(static_cast<std::FILE*>(user), static_cast<long>(count), SEEK_CUR);
}

bool rewind_file(void* user) {
  auto* file = static_cast<std::FILE*>(user);
  // Clearing the error and end-of-file flags lets reading start again after an earlier failure or
  // end. The result is true only when the seek succeeds.
  std::clearerr(file);
  return std::fseek(file, 0, SEEK_SET) == 0;
}

// Why a decoded file was refused, in the message's words.
std::string refusal(const DecodedImage& image) {
  const std::string format = image.format;
  switch (image.fault) {
  case ImageFault::NOT_AN_IMAGE:
    return "not a PNG, JPEG, BMP or GIF file";
  case ImageFault::TOO_LARGE:
    // A width of 0 means the decoder gave no dimensions, so only the limit is named in the
    // message.
    if (image.width == 0)
      return "too large (more than " + std::to_string(IMAGE_MAX_SIDE) + " x " +
             std::to_string(IMAGE_MAX_SIDE) + " pixels)";
    return "too large (" + std::to_string(image.width) + " x " + std::to_string(image.height) +
           " pixels; at most " + std::to_string(IMAGE_MAX_SIDE) + " x " +
           std::to_string(IMAGE_MAX_SIDE) + ")";
  case ImageFault::NO_ROOM:
    return "too large (" + std::to_string(image.width) + " x " + std::to_string(image.height) +
           " pixels would take the images held past 256 MB; kit_free_image() frees some)";
  case ImageFault::TRUNCATED:
    return "truncated " + format + " file";
  case ImageFault::DAMAGED:
    return "damaged " + format + " file" + (image.detail.empty() ? "" : " (" + image.detail + ")");
  case ImageFault::NO_MEMORY:
    return "not enough memory";
  case ImageFault::UNREADABLE:
    return "cannot read it again from its start";
  case ImageFault::NONE:
    break;
  }
  // No fault, ImageFault::NONE, yields an empty reason.
  return "";
}

// Always returns 0, the number that names no image, so that callers can return this result
// directly.
int refuse(const char* path, const std::string& why) {
  kit_log("Cannot load the image %s: %s\n", path, why.c_str());
  if (kit.replay_image_refused_hook != nullptr)
    kit.replay_image_refused_hook(path, why.c_str());
  return 0;
}

// ---- The table ---------------------------------------------------------------------------------

const LoadedImage* find_image(int image) {
  const auto& images = kit.image_table.images;
  // Image numbers start at 1: number n lives in slot n - 1. A freed slot holds null, so its number
  // also gives nullptr.
  if (image < 1 || static_cast<size_t>(image) > images.size())
    return nullptr;
  return images[static_cast<size_t>(image) - 1].get();
}

int64_t bytes_of(const platform::Picture& picture) {
  // Computed in 64 bits because the product can overflow int: 30000 x 30000 x 4 is 3.6 billion.
  return int64_t{picture.width()} * picture.height() * IMAGE_BYTES_PER_PIXEL;
}

int illegal_image(int image, const char* doing) {
  kit_log("Illegal image %d; %s nothing.\n", image, doing);
  return 0;
}

// ---- Drawing -----------------------------------------------------------------------------------

int check_scale(int scale) {
  // For example, 0 becomes 1 and 100 becomes 64, and each change is logged.
  const int used = scale < 1 ? 1 : scale > MAX_SCALE ? MAX_SCALE : scale;
  if (used != scale)
    kit_log("Scale of %d not possible, using scale %d\n", scale, used);
  return used;
}

void render_image(const LoadedImage& loaded, int64_t left, int64_t top, int64_t right,
                  int64_t bottom, int64_t x, int64_t y, int scale) {
  // The callers have already clamped the part's bounds to the image's size, so narrowing them to
  // int keeps their values. The command points at the loaded picture.
  DrawCommand command;
  command.kind = DRAW_IMAGE;
  command.picture = &loaded.picture;
  command.part_left = static_cast<int>(left);
  command.part_top = static_cast<int>(top);
  command.part_right = static_cast<int>(right);
  command.part_bottom = static_cast<int>(bottom);
  command.x1 = x;
  command.y1 = y;
  command.scale = scale;
  kit_render(command);
}

} // namespace

} // namespace veldo

using namespace veldo;

// Returns the new image's number, or 0 on any refusal. An empty or null path is logged under the
// name "".
extern "C" int kit_load_image(const char* path) {
  if (path == nullptr || path[0] == '\0')
    return refuse("\"\"", "no file name");
  ImageTable& table = kit.image_table;
  // Freed slots are never removed, so this count only grows during a run.
  if (table.images.size() >= IMAGE_NUMBER_LIMIT)
    return refuse(path, "too many images loaded in this run (" +
                            std::to_string(IMAGE_NUMBER_LIMIT) + ")");

  const std::vector<Place> places = places_for(path);
  const Place* found = nullptr;
  // The first place where the file exists wins. An error from file_facts ends the search at once
  // with its reason, without trying the later places.
  for (const Place& place : places) {
    platform::FileFacts facts;
    if (int error = platform::file_facts(place.path, &facts); error != 0)
      return refuse(path, std::strerror(error));
    if (facts.exists) {
      found = &place;
      break;
    }
  }
  if (found == nullptr)
    return refuse(path, "no such file (looked in " + folders_of(places) + ")");

  // Only a regular file is opened, and never by an open that could wait (a named pipe).
  int error = 0;
  std::FILE* file =
      platform::open_regular_file(found->path, platform::FileUse::Read, nullptr, &error);
  if (file == nullptr)
    return refuse(path, error == EISDIR                         ? "it is a directory"
                        : error == platform::NOT_A_REGULAR_FILE ? "not a regular file"
                                                                : std::strerror(error));
  ImageSource source;
  source.user = file;
  source.read = read_file;
  source.skip = skip_file;
  source.rewind = rewind_file;
  // The decoder is given the memory budget that remains: 256 MB minus the bytes already held.
  // Going past it leads to the NO_ROOM refusal.
  DecodedImage decoded = decode_image(source, IMAGES_MEMORY_LIMIT - table.bytes_held);
  // The error flag and errno are read before fclose, which may change errno.
  const bool read_error = std::ferror(file) != 0;
  const int read_errno = errno;
  std::fclose(file);
  // A read error is only reported when decoding failed as well; in that case it replaces the
  // decoder's own reason.
  if (read_error && decoded.fault != ImageFault::NONE)
    return refuse(path, std::string("cannot read it: ") + std::strerror(read_errno));
  if (decoded.fault != ImageFault::NONE)
    return refuse(path, refusal(decoded));

  // A nothrow new turns an allocation failure into a refusal instead of an exception.
  std::unique_ptr<LoadedImage> loaded(new (std::nothrow) LoadedImage);
  if (loaded == nullptr)
    return refuse(path, "not enough memory");
  const size_t separator = platform::last_separator(path);
  // The name used in log lines is the part after the last separator, so "pics/cat.png" becomes
  // "cat.png".
  loaded->name = separator == std::string::npos ? path : std::string(path).substr(separator + 1);
  loaded->picture = platform::Picture(decoded.width, decoded.height, std::move(decoded.pixels));
  // kit_free_image() subtracts this same amount when the image is freed.
  table.bytes_held += bytes_of(loaded->picture);
  table.images.push_back(std::move(loaded));
  // The number is the table's size after the push, which is the new slot's index plus 1.
  return static_cast<int>(table.images.size());
}

extern "C" int kit_image_width(int image) {
  const LoadedImage* loaded = find_image(image);
  return loaded != nullptr ? loaded->picture.width() : 0;
}

extern "C" int kit_image_height(int image) {
  const LoadedImage* loaded = find_image(image);
  return loaded != nullptr ? loaded->picture.height() : 0;
}

extern "C" int kit_free_image(int image) {
  if (find_image(image) == nullptr)
    return illegal_image(image, "freeing");
  // The slot is emptied but kept, so other image numbers stay valid. Freeing the same number a
  // second time is logged as an illegal image.
  auto& slot = kit.image_table.images[static_cast<size_t>(image) - 1];
  kit.image_table.bytes_held -= bytes_of(slot->picture);
  slot.reset();
  return 1;
}

extern "C" int kit_draw_image(int image, int x, int y) {
  // Returns 0 without drawing when kit_is_open refuses the call.
  if (!kit_is_open(CALL_DRAW_IMAGE))
    return 0;
  const LoadedImage* loaded = find_image(image);
  if (loaded == nullptr)
    return illegal_image(image, "drawing");
  if (kit.logging_enabled)
    kit_log("image %s at (%d,%d)\n", loaded->name.c_str(), x, y);
  // The whole image is drawn at scale 1.
  render_image(*loaded, 0, 0, loaded->picture.width(), loaded->picture.height(), x, y, 1);
  return 1;
}

extern "C" int kit_draw_image_part(int image, int sx, int sy, int w, int h, int x, int y,
                                   int scale) {
  if (!kit_is_open(CALL_DRAW_IMAGE_PART))
    return 0;
  const LoadedImage* loaded = find_image(image);
  if (loaded == nullptr)
    return illegal_image(image, "drawing");
  // The scale is clamped first, so that the log lines and the position use the scale that is
  // actually drawn.
  scale = check_scale(scale);
  // The part is cut to the image; what remains is drawn where it would have been drawn.
  const int width = loaded->picture.width();
  const int height = loaded->picture.height();
  int64_t left = sx, top = sy;
  // A negative width or height makes the part empty.
  int64_t right = w < 0 ? left : left + w;
  int64_t bottom = h < 0 ? top : top + h;
  left = std::clamp<int64_t>(left, 0, width);
  top = std::clamp<int64_t>(top, 0, height);
  // Each far edge is clamped to lie between its near edge and the image's size, so the part is
  // never negative. For example, with a 100 x 50 image, sx = -10 and w = 30 give left 0 and right
  // 20.
  right = std::clamp<int64_t>(right, left, width);
  bottom = std::clamp<int64_t>(bottom, top, height);
  const bool empty = left == right || top == bottom;
  // A log line is written only when the cut changed the part. In the example above, that part is
  // drawn as (0,0) 20 x h.
  if (left != sx || top != sy || right - left != w || bottom - top != h) {
    if (empty)
      kit_log("Part (%d,%d) %d x %d not inside image %s (%d x %d), drawing nothing\n", sx, sy, w, h,
              loaded->name.c_str(), width, height);
    else
      kit_log("Part (%d,%d) %d x %d not inside image %s (%d x %d), drawing (%lld,%lld) %lld x "
              "%lld\n",
              sx, sy, w, h, loaded->name.c_str(), width, height, static_cast<long long>(left),
              static_cast<long long>(top), static_cast<long long>(right - left),
              static_cast<long long>(bottom - top));
  }
  // Canvas y grows upward, image rows downward.
  const int64_t at_x = x + (left - sx) * scale;
  // Rows cut from the top move the drawing down. With sy = -5 and scale 2, at_y is y - 10.
  const int64_t at_y = y - (top - sy) * scale;
  if (kit.logging_enabled)
    kit_log("part (%lld,%lld) %lld x %lld of image %s at (%lld,%lld), scale %d\n",
            static_cast<long long>(left), static_cast<long long>(top),
            static_cast<long long>(right - left), static_cast<long long>(bottom - top),
            loaded->name.c_str(), static_cast<long long>(at_x), static_cast<long long>(at_y),
            scale);
  // An empty part draws nothing but still returns 1, after the log line above.
  if (!empty)
    render_image(*loaded, left, top, right, bottom, at_x, at_y, scale);
  return 1;
}
