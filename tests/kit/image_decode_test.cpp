// Reading picture files: every PNG colour type and bit depth, and GIF, BMP and JPEG files, give the
// pixels tests/data/images/make_images.py made them from; a file too large is refused on its header
// before memory is taken, one that unpacks to more than its size once it passes its budget; a file
// cut short is told from one that is damaged.
#include "image_files.h"
#include "src/image_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <span>
#include <string>

namespace veldo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path IMAGES = fs::path(VELDO_TEST_DATA) / "images";

DecodedImage decode(const std::string& bytes, int64_t room = int64_t{256} << 20) {
  return decode_image_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), room);
}

// The channel of a pixel as make_images.py wrote it: red, green, blue, alpha.
int channel(uint32_t pixel, int c) {
  static constexpr int SHIFT[] = {16, 8, 0, 24};
  return static_cast<int>((pixel >> SHIFT[c]) & 0xFF);
}

TEST(ImageDecode, EveryFileGivesThePixelsItWasMadeOf) {
  std::map<std::string, int> files_of;
  for (const fs::directory_entry& entry : fs::directory_iterator(IMAGES)) {
    const fs::path path = entry.path();
    const std::string extension = path.extension().string();
    if (entry.is_directory() || extension == ".rgba" || extension == ".py")
      continue;
    SCOPED_TRACE(path.filename().string());
    const DecodedImage image = decode(read_file(path.string()));
    ASSERT_EQ(image.fault, ImageFault::NONE) << image.detail;
    const std::string expected = read_file(fs::path(path).replace_extension(".rgba").string());
    ASSERT_EQ(expected.size(), image.pixels.size() * 4);
    // A JPEG is lossy, and decoders differ by their rounding: it must come close to ImageMagick's
    // own decoding. The other formats are exact.
    const int tolerance = extension == ".jpg" ? 4 : 0;
    int worst = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i)
      for (int c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(channel(image.pixels[i], c) -
                                         static_cast<unsigned char>(expected[i * 4 + c])));
    EXPECT_LE(worst, tolerance);
    ++files_of[extension];
  }
  EXPECT_GE(files_of[".png"], 20);
  EXPECT_GE(files_of[".gif"], 1);
  EXPECT_GE(files_of[".bmp"], 1);
  EXPECT_GE(files_of[".jpg"], 1);
}

TEST(ImageDecode, APictureTooLargeIsRefusedOnItsHeaderAlone) {
  // Headers only: no pixel data follows, and none is needed to refuse them.
  for (auto [width, height] : {std::pair{8193u, 1u}, {1u, 8193u}, {20000u, 9000u}}) {
    const DecodedImage image = decode(png_header(width, height));
    EXPECT_EQ(image.fault, ImageFault::TOO_LARGE) << width << " x " << height;
    EXPECT_EQ(image.width, static_cast<int>(width));
    EXPECT_EQ(image.height, static_cast<int>(height));
    EXPECT_LT(last_decode_peak_bytes(), 1 << 20);
  }
  // Beyond what the decoder could ever hold it refuses on its own, before the size is known.
  const DecodedImage huge = decode(png_header(100000, 100000));
  EXPECT_EQ(huge.fault, ImageFault::TOO_LARGE);
  EXPECT_EQ(huge.width, 0);
  // The room left for pictures counts 4 bytes a pixel.
  EXPECT_EQ(decode(png_header(100, 50), 100 * 50 * 4 - 1).fault, ImageFault::NO_ROOM);
  EXPECT_LT(last_decode_peak_bytes(), 1 << 20);
  EXPECT_EQ(decode(png_header(8192, 8192), int64_t{256} << 20).fault, ImageFault::TRUNCATED);
}

TEST(ImageDecode, AFileThatUnpacksToMoreThanItsSizeIsStoppedAtItsBudget) {
  // One pixel, and 16 MB of zeros in its compressed data: 16 kB of file.
  const std::string bomb = png_file(1, 1, std::string(16 << 20, '\0'));
  ASSERT_LT(bomb.size(), 20000u);
  const DecodedImage image = decode(bomb);
  EXPECT_EQ(image.fault, ImageFault::DAMAGED);
  EXPECT_EQ(image.detail, "its data unpacks to more than its size");
  EXPECT_LE(last_decode_peak_bytes(), IMAGE_DECODE_BYTES_PER_PIXEL + IMAGE_DECODE_SLACK);
}

// The costliest pictures to read, 16-bit RGBA that does not compress, plain and interlaced, stay
// within the budget the kit gives the decoder.
TEST(ImageDecode, TheCostliestPicturesStayWithinTheirBudget) {
  std::mt19937 random(19);
  const int width = 480, height = 320;
  // Adam7's passes: first column and row, and the steps between them; one pass for a plain file.
  static constexpr int PASSES[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static constexpr int PLAIN[1][4] = {{0, 0, 1, 1}};
  for (bool interlaced : {false, true}) {
    std::string scanlines;
    for (const auto& pass :
         interlaced ? std::span<const int[4]>(PASSES) : std::span<const int[4]>(PLAIN)) {
      const int columns = (width - pass[0] + pass[2] - 1) / pass[2];
      for (int y = pass[1]; y < height; y += pass[3]) {
        scanlines += '\0';
        for (int i = 0; i < columns * 8; ++i)
          scanlines += static_cast<char>(random() & 0xFF);
      }
    }
    const DecodedImage image = decode(png_file(width, height, scanlines, 16, 6, interlaced, 0));
    ASSERT_EQ(image.fault, ImageFault::NONE) << "interlaced " << interlaced << image.detail;
    const double per_pixel = static_cast<double>(last_decode_peak_bytes()) / (width * height);
    RecordProperty(interlaced ? "interlaced_bytes_per_pixel" : "plain_bytes_per_pixel",
                   std::to_string(per_pixel));
    EXPECT_LT(per_pixel, IMAGE_DECODE_BYTES_PER_PIXEL) << "interlaced " << interlaced;
  }
}

// Every file cut anywhere after its signature is refused, as truncated once its header is whole.
TEST(ImageDecode, AFileCutShortIsTruncated) {
  for (const char* name :
       {"rgba-16-interlaced.png", "palette-4-trns.png", "few-colours.gif", "alpha-32.bmp",
        "colour-24.bmp", "photo-420.jpg", "photo-444-progressive.jpg"}) {
    const std::string whole = read_file((IMAGES / name).string());
    for (size_t cut = 8; cut < whole.size(); cut += 1 + whole.size() / 40) {
      const DecodedImage image = decode(whole.substr(0, cut));
      EXPECT_NE(image.fault, ImageFault::NONE) << name << " cut at " << cut;
      if (cut >= whole.size() / 2) {
        EXPECT_EQ(image.fault, ImageFault::TRUNCATED) << name << " cut at " << cut;
      }
    }
  }
}

TEST(ImageDecode, DamageAndStrangersAreNamed) {
  std::string bad_zlib = png_file(4, 4, std::string(4 * 17, '\0'));
  // The compressed stream's first byte, after the signature, the IHDR chunk and the IDAT header.
  bad_zlib[8 + 25 + 8] = 0x7F;
  DecodedImage image = decode(bad_zlib);
  EXPECT_EQ(image.fault, ImageFault::DAMAGED);
  EXPECT_STREQ(image.format, "PNG");
  EXPECT_FALSE(image.detail.empty());

  // A colour type PNG does not have.
  image = decode(png_header(4, 4, 8, 5));
  EXPECT_EQ(image.fault, ImageFault::DAMAGED);
  EXPECT_EQ(image.detail, "bad ctype");

  for (const std::string& stranger :
       {std::string(), std::string("P6\n1 1\n255\n\1\2\3"), std::string("GIF8"),
        std::string(1000, '\0'), std::string("%PDF-1.4")})
    EXPECT_EQ(decode(stranger).fault, ImageFault::NOT_AN_IMAGE) << stranger;
}

// A BMP may be stored from its top row down, with its height given as a negative number.
TEST(ImageDecode, ABmpStoredTopDownGivesTheSamePixels) {
  std::string bmp = read_file((IMAGES / "colour-24.bmp").string());
  auto number = [&bmp](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bmp[at]) |
                                 static_cast<unsigned char>(bmp[at + 1]) << 8 |
                                 static_cast<unsigned char>(bmp[at + 2]) << 16 |
                                 static_cast<unsigned char>(bmp[at + 3]) << 24);
  };
  const uint32_t offset = number(10), width = number(18), height = number(22);
  const size_t row = (width * 3 + 3) / 4 * 4;
  std::string top_down = bmp.substr(0, offset);
  for (uint32_t y = height; y-- > 0;)
    top_down += bmp.substr(offset + y * row, row);
  const uint32_t negative = ~height + 1;
  for (int i = 0; i < 4; ++i)
    top_down[22 + i] = static_cast<char>((negative >> (8 * i)) & 0xFF);
  const DecodedImage plain = decode(bmp), flipped = decode(top_down);
  ASSERT_EQ(flipped.fault, ImageFault::NONE) << flipped.detail;
  EXPECT_EQ(flipped.height, static_cast<int>(height));
  EXPECT_EQ(flipped.pixels, plain.pixels);
}

// stb_image 2.27 writes past its tables for a JPEG Huffman table of more than 256 codes; such a
// file is refused before the decoder sees it, wherever the table stands.
TEST(ImageDecode, AJpegHuffmanTableOfMoreThan256CodesIsRefused) {
  const std::string photo = read_file((IMAGES / "photo-420.jpg").string());
  const size_t table = photo.find("\xFF\xC4");
  ASSERT_NE(table, std::string::npos);
  std::string before_scan = photo;
  // The first table's sixteen counts follow the marker, its length and its class and number.
  for (size_t i = table + 5; i < table + 21; ++i)
    before_scan[i] = static_cast<char>(0x20);
  DecodedImage image = decode(before_scan);
  EXPECT_EQ(image.fault, ImageFault::DAMAGED);
  EXPECT_EQ(image.detail, "a Huffman table of more than 256 codes");

  // Past the first scan: a table between scans, as a progressive JPEG has them.
  std::string after_scan = photo;
  const size_t end = after_scan.rfind("\xFF\xD9");
  ASSERT_NE(end, std::string::npos);
  after_scan.insert(end, std::string("\xFF\xC4\x00\x20\x00", 5) + std::string(16, '\x20'));
  image = decode(after_scan);
  EXPECT_EQ(image.fault, ImageFault::DAMAGED);
  EXPECT_EQ(image.detail, "a Huffman table of more than 256 codes");
}

// Files the fuzzer made, each once a fault of the decoder: all are refused or decoded without
// touching memory they should not (the sanitizer build runs this), the same way every time.
TEST(ImageDecode, DamagedFilesAreReadSafelyAndAlike) {
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(IMAGES / "damaged")) {
    const std::string bytes = read_file(entry.path().string());
    const DecodedImage first = decode(bytes), again = decode(bytes);
    EXPECT_EQ(first.fault, again.fault) << entry.path();
    EXPECT_EQ(first.pixels, again.pixels) << entry.path();
    for (char c : first.detail)
      EXPECT_TRUE(c >= ' ' && c <= '~') << entry.path() << ": " << first.detail;
    ++files;
  }
  EXPECT_GE(files, 2);
}

} // namespace
} // namespace veldo::testing
