// Reading sound files: the WAV formats the kit reads and how it converts them (8-bit, mono, other
// rates), the WAV files written loosely that it still reads, the files it refuses and the reason it
// gives, and an Ogg Vorbis file, whole and damaged. Files are made in memory, byte by byte.
#include "src/sound_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veldo::sound {
namespace {

using Bytes = std::vector<uint8_t>;

void le16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void le32(Bytes& out, uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}

void chunk(Bytes& out, const char* id, const Bytes& body, uint32_t declared = 0xFFFFFFFF) {
  out.insert(out.end(), id, id + 4);
  le32(out, declared != 0xFFFFFFFF ? declared : static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 == 1)
    out.push_back(0);
}

Bytes format_chunk(int tag, int channels, int rate, int bits, int block_align = -1) {
  Bytes body;
  le16(body, static_cast<uint32_t>(tag));
  le16(body, static_cast<uint32_t>(channels));
  le32(body, static_cast<uint32_t>(rate));
  const int align = block_align >= 0 ? block_align : channels * bits / 8;
  le32(body, static_cast<uint32_t>(rate * align));
  le16(body, static_cast<uint32_t>(align));
  le16(body, static_cast<uint32_t>(bits));
  return body;
}

Bytes riff(const std::vector<Bytes>& chunks) {
  Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks)
    out.insert(out.end(), c.begin(), c.end());
  const auto size = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i)
    out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  return out;
}

Bytes wav(int channels, int rate, int bits, const Bytes& data) {
  Bytes fmt, samples;
  chunk(fmt, "fmt ", format_chunk(1, channels, rate, bits));
  chunk(samples, "data", data);
  return riff({fmt, samples});
}

Bytes pcm16(const std::vector<int16_t>& samples) {
  Bytes out;
  for (int16_t s : samples)
    le16(out, static_cast<uint16_t>(s));
  return out;
}

std::vector<int16_t> decoded(const Bytes& file) {
  std::vector<int16_t> frames;
  std::string why;
  EXPECT_TRUE(decode_sound(file.data(), file.size(), &frames, &why)) << why;
  return frames;
}

std::string refusal(const Bytes& file) {
  std::vector<int16_t> frames;
  std::string why;
  EXPECT_FALSE(decode_sound(file.data(), file.size(), &frames, &why));
  return why;
}

TEST(SoundFiles, SixteenBitStereoAt44100HzIsReadAsItIs) {
  const std::vector<int16_t> samples = {-32768, 32767, 0, -1, 1234, -4321};
  EXPECT_EQ(decoded(wav(2, 44100, 16, pcm16(samples))), samples);
}

TEST(SoundFiles, EightBitAndMonoBecomeSixteenBitStereo) {
  // 8-bit samples are unsigned around 128: 0 is -32768, 255 is 32512.
  EXPECT_EQ(decoded(wav(1, 44100, 8, {0, 128, 255, 129})),
            (std::vector<int16_t>{-32768, -32768, 0, 0, 32512, 32512, 256, 256}));
  EXPECT_EQ(decoded(wav(2, 44100, 8, {0, 255})), (std::vector<int16_t>{-32768, 32512}));
  EXPECT_EQ(decoded(wav(1, 44100, 16, pcm16({-7, 9}))), (std::vector<int16_t>{-7, -7, 9, 9}));
}

// Other rates are converted by linear interpolation: at half the rate every other frame is an
// original and the ones between are the means of their neighbours, rounded toward zero; the last
// frame is held. At any rate, every frame lies between the two input frames around it.
TEST(SoundFiles, OtherRatesAreInterpolatedLinearly) {
  EXPECT_EQ(decoded(wav(1, 22050, 16, pcm16({0, 100, -101, 7}))),
            (std::vector<int16_t>{0, 0, 50, 50, 100, 100, 0, 0, -101, -101, -47, -47, 7, 7, 7, 7}));
  for (int rate : {8000, 11025, 32000, 48000, 96000, 192000}) {
    SCOPED_TRACE(rate);
    std::vector<int16_t> samples;
    for (int i = 0; i < 500; ++i)
      samples.push_back(static_cast<int16_t>((i * 7919) % 65536 - 32768));
    const std::vector<int16_t> out = decoded(wav(1, rate, 16, pcm16(samples)));
    const int64_t count = static_cast<int64_t>(samples.size());
    ASSERT_EQ(static_cast<int64_t>(out.size() / 2), (count * 44100 + rate - 1) / rate);
    for (size_t j = 0; j < out.size() / 2; ++j) {
      const int64_t i = std::min<int64_t>(static_cast<int64_t>(j) * rate / 44100, count - 1);
      const int16_t a = samples[static_cast<size_t>(i)];
      const int16_t b = samples[static_cast<size_t>(std::min(i + 1, count - 1))];
      ASSERT_GE(out[2 * j], std::min(a, b)) << "frame " << j;
      ASSERT_LE(out[2 * j], std::max(a, b)) << "frame " << j;
      ASSERT_EQ(out[2 * j], out[2 * j + 1]);
    }
  }
}

TEST(SoundFiles, LooselyWrittenWavFilesAreStillRead) {
  Bytes fmt, list, data, extensible;
  chunk(fmt, "fmt ", format_chunk(1, 2, 44100, 16));
  chunk(list, "LIST", {'I', 'N', 'F', 'O', 'x'}); // an odd size, padded
  chunk(data, "data", pcm16({1, 2, 3, 4}));
  // Data before the format, and a chunk of another kind between.
  EXPECT_EQ(decoded(riff({data, list, fmt})), (std::vector<int16_t>{1, 2, 3, 4}));

  // A streamed file: the RIFF and data sizes say "unknown", and a half frame ends it.
  Bytes streamed = riff({fmt});
  Bytes open_data;
  chunk(open_data, "data", pcm16({5, 6, 7}), 0xFFFFFFF0);
  streamed.insert(streamed.end(), open_data.begin(), open_data.end());
  streamed[4] = streamed[5] = streamed[6] = streamed[7] = 0xFF;
  EXPECT_EQ(decoded(streamed), (std::vector<int16_t>{5, 6}));

  // WAVE_FORMAT_EXTENSIBLE naming PCM in its sub-format.
  Bytes body = format_chunk(0xFFFE, 1, 44100, 16);
  le16(body, 22);
  le16(body, 16);
  le32(body, 4);
  le16(body, 1);
  body.resize(body.size() + 14, 0);
  chunk(extensible, "fmt ", body);
  EXPECT_EQ(decoded(riff({extensible, data})), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST(SoundFiles, FilesTheKitDoesNotReadAreRefusedWithTheirReason) {
  Bytes data;
  chunk(data, "data", {0, 0, 0, 0});
  auto with_format = [&data](const Bytes& format_body) {
    Bytes fmt;
    chunk(fmt, "fmt ", format_body);
    return riff({fmt, data});
  };
  Bytes format_only;
  chunk(format_only, "fmt ", format_chunk(1, 1, 44100, 16));
  struct Case {
    Bytes file;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{}, "it is neither a WAV nor an Ogg Vorbis file"},
      {{'h', 'e', 'l', 'l', 'o'}, "it is neither a WAV nor an Ogg Vorbis file"},
      {with_format(format_chunk(3, 1, 44100, 32)),
       "its samples are floating-point; the kit reads 8- and 16-bit PCM WAV files"},
      {with_format(format_chunk(2, 1, 44100, 4)),
       "it is a WAV file of format 2; the kit reads 8- and 16-bit PCM WAV files"},
      {with_format(format_chunk(1, 2, 44100, 24)),
       "it has 24-bit samples; the kit reads 8- and 16-bit PCM WAV files"},
      {with_format(format_chunk(1, 6, 44100, 16)),
       "it has 6 channels; the kit reads mono and stereo WAV files"},
      {with_format(format_chunk(1, 0, 44100, 16)),
       "it has 0 channels; the kit reads mono and stereo WAV files"},
      {with_format(format_chunk(1, 1, 999, 16)),
       "its sample rate is 999 Hz; the kit reads 1000 to 384000 Hz"},
      {with_format(format_chunk(1, 1, 400000, 16)),
       "its sample rate is 400000 Hz; the kit reads 1000 to 384000 Hz"},
      {with_format(format_chunk(1, 2, 44100, 16, 0)),
       "its WAV format chunk contradicts itself (0 bytes a frame)"},
      {with_format(Bytes(10, 1)), "its WAV format chunk is too short"},
      {riff({data}), "it is a WAV file without a format chunk"},
      {riff({format_only}), "it is a WAV file without a data chunk"},
      {{'O', 'g', 'g', 'S', 1, 2, 3}, "its Ogg Vorbis stream is damaged or cut short"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(c.file), c.reason);
}

// Ten minutes exactly are kept; one frame more is refused, before the sound is made.
TEST(SoundFiles, ASoundMayLastTenMinutes) {
  const Bytes ten_minutes(600000, 128);
  EXPECT_EQ(decoded(wav(1, 1000, 8, ten_minutes)).size() / 2,
            static_cast<size_t>(MAX_SOUND_FRAMES));
  Bytes longer = ten_minutes;
  longer.push_back(128);
  EXPECT_EQ(refusal(wav(1, 1000, 8, longer)), "it lasts longer than 10 minutes");
}

Bytes example_ogg() {
  std::ifstream in(std::string(VELDO_SOURCE_DIR) + "/examples/sounds/end.ogg", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The examples' Ogg file: three falling notes, 14,553 frames of mono at 22,050 Hz. It comes out
// twice as many frames long, the same on both channels, and loud where the notes begin.
TEST(SoundFiles, OggVorbisIsDecodedAndConverted) {
  const Bytes file = example_ogg();
  ASSERT_GT(file.size(), 1000u);
  const std::vector<int16_t> frames = decoded(file);
  ASSERT_EQ(frames.size() / 2, 2u * 14553);
  int peak = 0;
  for (size_t i = 0; i < frames.size(); i += 2) {
    ASSERT_EQ(frames[i], frames[i + 1]) << "frame " << i / 2;
    peak = std::max(peak, std::abs(static_cast<int>(frames[i])));
  }
  EXPECT_GT(peak, 10000);
}

TEST(SoundFiles, ADamagedOggVorbisFileIsRefusedOrReadAsFarAsItGoes) {
  const Bytes file = example_ogg();
  ASSERT_GT(file.size(), 1000u);
  EXPECT_EQ(refusal(Bytes(file.begin(), file.begin() + 60)),
            "its Ogg Vorbis stream is damaged or cut short");
  EXPECT_EQ(refusal(Bytes(file.begin(), file.begin() + 2000)),
            "its Ogg Vorbis stream is damaged or cut short");
  // Another kind of Ogg stream, by its first packet's name.
  Bytes other = file;
  ASSERT_TRUE(std::equal(other.begin() + 29, other.begin() + 35, "vorbis"));
  std::copy_n("opusxx", 6, other.begin() + 29);
  EXPECT_EQ(refusal(other), "it is an Ogg file without a Vorbis stream");
  // Cut in its sound, it gives what is there.
  const std::vector<int16_t> cut = decoded(Bytes(file.begin(), file.end() - 100));
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), 4u * 14553);
  // Its bytes scrambled past the headers, it is read without harm (what it gives does not
  // matter).
  Bytes scrambled = file;
  for (size_t i = 400; i < scrambled.size(); i += 7)
    scrambled[i] = static_cast<uint8_t>(scrambled[i] * 31 + 17);
  std::vector<int16_t> frames;
  std::string why;
  decode_sound(scrambled.data(), scrambled.size(), &frames, &why);
}

} // namespace
} // namespace veldo::sound
