// Decodes picture files with the kit's decoder and prints, for each, what it gave: its fault, its
// size and a hash of its pixels. Built natively and to WebAssembly (run under node), the two
// outputs must be the same, line for line: the decoder gives the same pixels in the page as on
// the desktop.
//
//   image_decode_check FILE...
#include "../../kit/src/image_decode.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  int unreadable = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "image_decode_check: cannot read %s\n", argv[i]);
      ++unreadable;
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    const veldo::DecodedImage image = veldo::decode_image_bytes(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), int64_t{256} << 20);
    // FNV-1a over the pixels, each as its four bytes from the top.
    uint64_t hash = 14695981039346656037ull;
    for (uint32_t pixel : image.pixels)
      for (int shift = 24; shift >= 0; shift -= 8) {
        hash ^= (pixel >> shift) & 0xFF;
        hash *= 1099511628211ull;
      }
    const std::string name = argv[i];
    std::printf("%s fault %d %s %dx%d %016llx\n", name.substr(name.rfind('/') + 1).c_str(),
                static_cast<int>(image.fault), image.format, image.width, image.height,
                static_cast<unsigned long long>(hash));
  }
  return unreadable == 0 ? 0 : 1;
}
