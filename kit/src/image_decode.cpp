// Reading a picture file into pixels, with stb_image (Debian's libstb-dev) compiled here from its
// header: plain C that builds the same natively, for the web page and for Windows, and decodes the
// same pixels on each (its SIMD paths are left out, since they need not round as the plain code
// does). Only the four formats the kit promises are compiled in.
//
// stb_image trusts a file's header for the size of what it allocates and inflates a compressed
// stream as far as it goes, so every allocation it makes is counted here against a budget set
// from the picture's size: a file that claims one size and unpacks to far more is refused as
// damaged once it passes the budget, never given the memory. What fuzzing found wrong in it on
// hostile files is kept out here too, each where it is done: a JPEG table too large for its
// arrays, tables read before a file defines them, a copy of no bytes from nowhere (and, in
// CMakeLists.txt, signed arithmetic that overflows).
#include "image_decode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace veldo {

namespace {

// ---- The decoder's memory budget ---------------------------------------------------------------

struct Budget {
  int64_t limit = 0;
  int64_t held = 0;
  int64_t peak = 0;
  bool exceeded = false;  // an allocation would have passed the limit
  bool exhausted = false; // the system had no memory to give
};

Budget budget;

// Each block carries its size in front, so that a reallocation or a release knows what it frees.
constexpr size_t BLOCK_HEADER = alignof(std::max_align_t) > sizeof(size_t)
                                    ? alignof(std::max_align_t)
                                    : sizeof(size_t);

size_t block_size(void* pointer) {
  size_t size;
  std::memcpy(&size, static_cast<unsigned char*>(pointer) - BLOCK_HEADER, sizeof size);
  return size;
}

bool within_budget(size_t more) {
  if (more > static_cast<uint64_t>(budget.limit - budget.held) || more > SIZE_MAX - BLOCK_HEADER) {
    budget.exceeded = true;
    return false;
  }
  return true;
}

// Every byte the decoder is given starts as zero. It reads some of its tables before a damaged
// file has written them (a JPEG scan may use a Huffman table the file never defines), and this
// way it reads zeros, the same on every run and every build, and never what a freed block held.
void* budget_take(void* old_pointer, size_t size) {
  const size_t old_size = old_pointer != nullptr ? block_size(old_pointer) : 0;
  if (size > old_size && !within_budget(size - old_size))
    return nullptr;
  unsigned char* block;
  if (old_pointer == nullptr) {
    block = static_cast<unsigned char*>(std::calloc(1, size + BLOCK_HEADER));
  } else {
    block = static_cast<unsigned char*>(
        std::realloc(static_cast<unsigned char*>(old_pointer) - BLOCK_HEADER, size + BLOCK_HEADER));
    if (block != nullptr && size > old_size)
      std::memset(block + BLOCK_HEADER + old_size, 0, size - old_size);
  }
  if (block == nullptr) {
    budget.exhausted = true;
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  budget.held += static_cast<int64_t>(size) - static_cast<int64_t>(old_size);
  budget.peak = std::max(budget.peak, budget.held);
  return block + BLOCK_HEADER;
}

void budget_free(void* pointer) {
  if (pointer == nullptr)
    return;
  budget.held -= static_cast<int64_t>(block_size(pointer));
  std::free(static_cast<unsigned char*>(pointer) - BLOCK_HEADER);
}

// A damaged PNG may have the decoder copy no bytes from or to nowhere (a first data chunk of
// length 0), which the C library does not allow even for no bytes; the copies it makes go through
// this instead. <cstring> is in already, so the C library's own declaration is left as it is.
void* copy_bytes(void* to, const void* from, size_t count) {
  return count == 0 ? to : std::memcpy(to, from, count);
}

} // namespace

} // namespace veldo

#define memcpy(to, from, count) veldo::copy_bytes(to, from, count)
#define STBI_MALLOC(size) veldo::budget_take(nullptr, size)
#define STBI_REALLOC(pointer, size) veldo::budget_take(pointer, size)
#define STBI_FREE(pointer) veldo::budget_free(pointer)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_SIMD
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
// Compiled as static functions, the decoder's entry points this file does not call are unused.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#undef memcpy

namespace veldo {

namespace {

// ---- Reading through the source ----------------------------------------------------------------

// The decoder reads through a buffer of its own, refilled only when it needs a byte; any other
// read asks for exactly the bytes it needs. So it asked for bytes the file does not have when a
// refill finds nothing left, or another read comes up short.
constexpr size_t REFILL_SIZE = sizeof(stbi__context::buffer_start);

struct Reader {
  const ImageSource* source;
  bool at_end = false;      // a read gave less than asked: nothing is left
  bool wanted_more = false; // the decoder needed bytes past the end: the file is cut short
};

int read_bytes(void* user, char* data, int size) {
  auto* reader = static_cast<Reader*>(user);
  if (size <= 0)
    return 0;
  const size_t asked = static_cast<size_t>(size);
  const size_t got = reader->source->read(reader->source->user, data, asked);
  if (got < asked) {
    reader->at_end = true;
    if (got == 0 || asked != REFILL_SIZE)
      reader->wanted_more = true;
  }
  return static_cast<int>(got);
}

void skip_bytes(void* user, int count) {
  auto* reader = static_cast<Reader*>(user);
  if (count > 0)
    reader->source->skip(reader->source->user, static_cast<size_t>(count));
}

int at_end(void* user) {
  return static_cast<Reader*>(user)->at_end ? 1 : 0;
}

constexpr stbi_io_callbacks CALLBACKS = {read_bytes, skip_bytes, at_end};

// The format by its signature, or nullptr.
const char* format_of(const unsigned char* head, size_t size) {
  static const unsigned char PNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::memcmp(head, PNG, 8) == 0)
    return "PNG";
  if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    return "JPEG";
  if (size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
    return "GIF";
  if (size >= 2 && head[0] == 'B' && head[1] == 'M')
    return "BMP";
  return nullptr;
}

// Why the decoder stopped, from what the budget and the reader saw.
void note_failure(DecodedImage& image, const Reader& reader) {
  if (budget.exhausted) {
    image.fault = ImageFault::NO_MEMORY;
  } else if (budget.exceeded) {
    image.fault = ImageFault::DAMAGED;
    image.detail = "its data unpacks to more than its size";
  } else if (reader.wanted_more) {
    image.fault = ImageFault::TRUNCATED;
  } else {
    image.fault = ImageFault::DAMAGED;
    // The decoder's own words, which may quote bytes of the file: only what prints is kept.
    const char* reason = stbi_failure_reason();
    for (const char* c = reason != nullptr ? reason : ""; *c != '\0'; ++c)
      image.detail += *c >= ' ' && *c <= '~' ? *c : '?';
  }
}

// ---- A flaw of the JPEG reader, kept out -------------------------------------------------------
//
// stb_image 2.27 (Debian 12's) does not check that a JPEG Huffman table declares at most the 256
// codes its arrays hold, and writes past them when one declares more: a hostile file could
// overwrite the decoder's memory (fixed in stb_image 2.28, which adds exactly that check). So a
// JPEG is read through once before the decoder sees it, and refused when the decoder could meet
// such a table. The decoder reads a table at every DHT marker it reaches: before the first scan it
// goes from marker to marker by their lengths, as followed here step for step; from the first
// scan on, where the entropy-coded data can lead it anywhere, every FF C4 in the file is checked,
// which in a sound file can only stand at a marker.

// The file's bytes by position, read ahead from the source as far as asked; zeros past its end,
// as the decoder reads them.
class Lookahead {
public:
  explicit Lookahead(const ImageSource& source) : source_(source) {}
  unsigned at(uint64_t position) {
    while (!ended_ && position >= start_ + bytes_.size()) {
      if (bytes_.size() > (1 << 20) && position - start_ > (1 << 19)) {
        // Bytes far behind the position asked for are never asked for again.
        const size_t drop = static_cast<size_t>(position - start_ - (1 << 18));
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(drop));
        start_ += drop;
      }
      const size_t had = bytes_.size();
      bytes_.resize(had + CHUNK);
      const size_t got =
          source_.read(source_.user, reinterpret_cast<char*>(bytes_.data() + had), CHUNK);
      bytes_.resize(had + got);
      ended_ = got == 0;
    }
    // Nothing asks for a byte more than a segment's length (64 kB) behind the farthest byte asked
    // for, and the bytes dropped are 256 kB behind it.
    return position < start_ + bytes_.size() ? bytes_[static_cast<size_t>(position - start_)] : 0;
  }
  bool past_end(uint64_t position) {
    at(position);
    return ended_ && position >= start_ + bytes_.size();
  }

private:
  static constexpr size_t CHUNK = 64 << 10;
  const ImageSource& source_;
  std::vector<uint8_t> bytes_;
  uint64_t start_ = 0;
  bool ended_ = false;
};

enum class TablesCheck { FIT, TOO_MANY_CODES, DECODER_STOPS };

// The DHT segment whose length starts at `at`, read as the decoder reads it.
TablesCheck check_huffman_segment(Lookahead& file, uint64_t& at) {
  long left = static_cast<long>(file.at(at) << 8 | file.at(at + 1)) - 2;
  at += 2;
  while (left > 0) {
    const unsigned table = file.at(at++);
    if ((table >> 4) > 1 || (table & 15) > 3)
      return TablesCheck::DECODER_STOPS;
    unsigned codes = 0;
    for (int length = 0; length < 16; ++length)
      codes += file.at(at++);
    if (codes > 256)
      return TablesCheck::TOO_MANY_CODES;
    at += codes;
    left -= 17 + static_cast<long>(codes);
  }
  return left == 0 ? TablesCheck::FIT : TablesCheck::DECODER_STOPS;
}

bool jpeg_tables_fit(const ImageSource& source) {
  Lookahead file(source);
  uint64_t at = 0;
  auto get16 = [&] {
    const unsigned high = file.at(at++);
    return high << 8 | file.at(at++);
  };
  constexpr unsigned NO_MARKER = 0xFF;
  auto marker = [&] {
    unsigned x = file.at(at++);
    if (x != 0xFF)
      return NO_MARKER;
    while (x == 0xFF) // fill bytes; past the end the decoder reads zeros
      x = file.at(at++);
    return x;
  };
  auto is_frame = [](unsigned m) { return m == 0xC0 || m == 0xC1 || m == 0xC2; };
  // One segment between markers as the decoder's marker step takes it: false when the decoder
  // stops there (or meets an oversized table, noted in `refused`).
  bool refused = false;
  auto segment = [&](unsigned m) {
    if (m == 0xDD)
      return get16() == 4 && (at += 2, true);
    if (m == 0xDB) {
      long left = static_cast<long>(get16()) - 2;
      while (left > 0) {
        const unsigned table = file.at(at++);
        if ((table >> 4) > 1 || (table & 15) > 3)
          return false;
        const long size = (table >> 4) != 0 ? 128 : 64;
        at += static_cast<uint64_t>(size);
        left -= size + 1;
      }
      return left == 0;
    }
    if (m == 0xC4) {
      const TablesCheck check = check_huffman_segment(file, at);
      refused = check == TablesCheck::TOO_MANY_CODES;
      return check == TablesCheck::FIT;
    }
    if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
      const unsigned length = get16();
      if (length < 2)
        return false;
      at += length - 2;
      return true;
    }
    return false;
  };

  if (marker() != 0xD8)
    return true;
  unsigned m = marker();
  while (!is_frame(m)) {
    if (!segment(m))
      return !refused;
    m = marker();
    while (m == NO_MARKER) {
      if (file.past_end(at))
        return true;
      m = marker();
    }
  }
  const unsigned frame_length = get16();
  if (frame_length < 11)
    return true;
  at += frame_length - 2; // the frame header, read by its length
  for (m = marker(); m != 0xD9 && m != 0xDA; m = marker()) {
    if (m == 0xDC)
      at += 4;
    else if (!segment(m))
      return !refused;
  }
  if (m == 0xD9)
    return true;
  // From the first scan on: every FF C4 there is.
  for (;; ++at) {
    if (file.past_end(at))
      return true;
    if (file.at(at) == 0xFF && file.at(at + 1) == 0xC4) {
      uint64_t table_at = at + 2;
      if (check_huffman_segment(file, table_at) == TablesCheck::TOO_MANY_CODES)
        return false;
    }
  }
}

// The picture's size from its header, read by the one format its signature names, so that a
// failure is that format's own.
bool read_header(const char* format, Reader& reader, int* width, int* height) {
  stbi_io_callbacks callbacks = CALLBACKS;
  stbi__context context;
  stbi__start_callbacks(&context, &callbacks, &reader);
  int channels = 0;
  if (std::strcmp(format, "PNG") == 0)
    return stbi__png_info(&context, width, height, &channels) != 0;
  if (std::strcmp(format, "JPEG") == 0)
    return stbi__jpeg_info(&context, width, height, &channels) != 0;
  if (std::strcmp(format, "GIF") == 0)
    return stbi__gif_info(&context, width, height, &channels) != 0;
  return stbi__bmp_info(&context, width, height, &channels) != 0;
}

void start_budget(int64_t limit) {
  budget = Budget();
  budget.limit = limit;
}

} // namespace

DecodedImage decode_image(const ImageSource& source, int64_t room) {
  DecodedImage image;
  start_budget(IMAGE_DECODE_SLACK);

  unsigned char head[8];
  const size_t head_size = source.read(source.user, reinterpret_cast<char*>(head), sizeof head);
  const char* format = format_of(head, head_size);
  if (format == nullptr) {
    image.fault = ImageFault::NOT_AN_IMAGE;
    return image;
  }
  image.format = format;

  if (std::strcmp(format, "JPEG") == 0) {
    if (!source.rewind(source.user)) {
      image.fault = ImageFault::UNREADABLE;
      return image;
    }
    if (!jpeg_tables_fit(source)) {
      image.fault = ImageFault::DAMAGED;
      image.detail = "a Huffman table of more than 256 codes";
      return image;
    }
  }

  // The header alone, before any memory for pixels is taken.
  Reader header_reader{&source};
  int width = 0, height = 0;
  if (!source.rewind(source.user)) {
    image.fault = ImageFault::UNREADABLE;
    return image;
  }
  if (!read_header(format, header_reader, &width, &height)) {
    note_failure(image, header_reader);
    // The decoder refuses on its own what it could never hold, before its size is known.
    if (image.fault == ImageFault::DAMAGED && image.detail == "too large")
      image.fault = ImageFault::TOO_LARGE;
    return image;
  }
  // A BMP stored from its top row down gives its height as a negative number.
  const int64_t wide = std::abs(int64_t{width});
  const int64_t high = std::abs(int64_t{height});
  if (wide == 0 || high == 0) {
    image.fault = ImageFault::DAMAGED;
    image.detail = "its header gives it no pixels";
    return image;
  }
  if (wide > IMAGE_MAX_SIDE || high > IMAGE_MAX_SIDE) {
    image.fault = ImageFault::TOO_LARGE;
    // A size past what an int holds is only said to be too large.
    if (wide <= INT32_MAX && high <= INT32_MAX) {
      image.width = static_cast<int>(wide);
      image.height = static_cast<int>(high);
    }
    return image;
  }
  width = static_cast<int>(wide);
  height = static_cast<int>(high);
  image.width = width;
  image.height = height;
  const int64_t pixel_count = int64_t{width} * height;
  if (pixel_count * IMAGE_BYTES_PER_PIXEL > room) {
    image.fault = ImageFault::NO_ROOM;
    return image;
  }

  Reader reader{&source};
  if (!source.rewind(source.user)) {
    image.fault = ImageFault::UNREADABLE;
    return image;
  }
  start_budget(pixel_count * IMAGE_DECODE_BYTES_PER_PIXEL + IMAGE_DECODE_SLACK);
  int decoded_width = 0, decoded_height = 0, channels = 0;
  stbi_uc* rgba =
      stbi_load_from_callbacks(&CALLBACKS, &reader, &decoded_width, &decoded_height, &channels, 4);
  if (rgba == nullptr) {
    note_failure(image, reader);
    return image;
  }
  // A decoder that needed bytes past the end made up zeros for them: the file was cut short.
  if (reader.wanted_more || decoded_width != width || decoded_height != height) {
    stbi_image_free(rgba);
    image.fault = reader.wanted_more ? ImageFault::TRUNCATED : ImageFault::DAMAGED;
    return image;
  }
  image.pixels.resize(static_cast<size_t>(pixel_count));
  const stbi_uc* byte = rgba;
  for (uint32_t& pixel : image.pixels) {
    pixel = uint32_t{byte[3]} << 24 | uint32_t{byte[0]} << 16 | uint32_t{byte[1]} << 8 | byte[2];
    byte += 4;
  }
  stbi_image_free(rgba);
  return image;
}

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at;
};

size_t read_memory(void* user, char* data, size_t size) {
  auto* bytes = static_cast<Bytes*>(user);
  const size_t count = std::min(size, bytes->size - bytes->at);
  if (count > 0)
    std::memcpy(data, bytes->data + bytes->at, count);
  bytes->at += count;
  return count;
}

void skip_memory(void* user, size_t count) {
  auto* bytes = static_cast<Bytes*>(user);
  bytes->at += std::min(count, bytes->size - bytes->at);
}

bool rewind_memory(void* user) {
  static_cast<Bytes*>(user)->at = 0;
  return true;
}

} // namespace

DecodedImage decode_image_bytes(const uint8_t* data, size_t size, int64_t room) {
  Bytes bytes{data, size, 0};
  ImageSource source;
  source.user = &bytes;
  source.read = read_memory;
  source.skip = skip_memory;
  source.rewind = rewind_memory;
  return decode_image(source, room);
}

int64_t last_decode_peak_bytes() {
  return budget.peak;
}

} // namespace veldo
