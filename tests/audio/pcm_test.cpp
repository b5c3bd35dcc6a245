// Resampling, WAV files, chunking and joining of whole recordings.
#include <gtest/gtest.h>

#include <numeric>

#include "audio/pcm/chunks.h"
#include "audio/pcm/resample.h"
#include "audio/pcm/wav.h"

namespace orvane::audio {
namespace {

TEST(ResampleLinearI16, DownsamplingPicksEveryThirdSample) {
  std::vector<std::int16_t> input(48000);
  // Values rise by one from -24000 to 23999, so no two samples are equal and a pick that is off by
  // one shows up.
  std::iota(input.begin(), input.end(), std::int16_t{-24000});
  const auto output = resample_linear_i16(input, 48000, 16000);
  ASSERT_EQ(output.size(), 16000u);
  for (std::size_t j = 0; j < output.size(); ++j) ASSERT_EQ(output[j], input[3 * j]) << j;
}

TEST(ResampleLinearI16, UpsamplingInterpolatesAndRepeatsTheLastSample) {
  // Output j reads position j / 3. Output 1 lies a third of the way from 0 to 300 and gives 100;
  // outputs 7 and 8 lie past the last sample, where nothing follows to interpolate with, and
  // repeat 600.
  const std::vector<std::int16_t> input{0, 300, 600};
  EXPECT_EQ(resample_linear_i16(input, 16000, 48000),
            (std::vector<std::int16_t>{0, 100, 200, 300, 400, 500, 600, 600, 600}));
}

TEST(ResampleLinearI16, EqualRatesCopyAndExtremesStayInRange) {
  const std::vector<std::int16_t> extremes{32767, -32768, 32767, -32768, 32767};
  EXPECT_EQ(resample_linear_i16(extremes, 16000, 16000), extremes);
  for (auto sample : resample_linear_i16(extremes, 16000, 44100)) {
    EXPECT_GE(sample, -32768);
    EXPECT_LE(sample, 32767);
  }
  EXPECT_TRUE(resample_linear_i16({}, 48000, 16000).empty());
}

TEST(SplitAudioChunks, TailsShorterThanFifteenSecondsJoinTheLastChunk) {
  constexpr std::uint32_t kRate = 1000;  // the rule is the same at any rate; small keeps it quick
  struct Case {
    const char* name;
    std::size_t seconds;
    std::vector<std::size_t> chunk_seconds;
  };
  // A tail of exactly 15 s stays a chunk of its own; only a shorter one is joined. 130 s splits
  // into 60, 60 and 10, and the 10 goes to the second chunk, giving 70. So a chunk can be longer
  // than the requested 60 s.
  const std::vector<Case> cases{
      {"exactly one chunk", 60, {60}},
      {"61 s: a tail below 15 s joins the chunk", 61, {61}},
      {"75 s keeps a 15 s tail apart", 75, {60, 15}},
      {"130 s", 130, {60, 70}},
      {"140 s", 140, {60, 60, 20}},
  };
  for (const auto& c : cases) {
    std::vector<std::int16_t> samples(c.seconds * kRate);
    // Longer rows pass 32767 and the values wrap around; the joined chunks are compared with the
    // same wrapped sequence.
    std::iota(samples.begin(), samples.end(), std::int16_t{0});
    const auto chunks = split_audio_chunks(samples, 60, kRate);
    std::vector<std::size_t> lengths;
    std::vector<std::int16_t> joined;
    for (const auto& chunk : chunks) {
      lengths.push_back(chunk.size() / kRate);
      joined.insert(joined.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(lengths, c.chunk_seconds) << c.name;
    // The chunks put back together must give the input, so no sample is lost, repeated or moved at
    // a border.
    EXPECT_EQ(joined, samples) << c.name;
  }
  // An empty recording gives one empty chunk, not an empty list.
  EXPECT_EQ(split_audio_chunks({}, 60, kRate), std::vector<std::vector<std::int16_t>>{{}});
  // A chunk length of 0 s turns splitting off and gives everything as one chunk.
  EXPECT_EQ(split_audio_chunks(std::vector<std::int16_t>(10), 0, kRate).size(), 1u);
}

TEST(JoinChunkTranscripts, SpacesOnlyBeforeLatinTextAfterAnOpenEnd) {
  struct Case {
    std::vector<ChunkTranscript> transcripts;
    std::string joined;
  };
  // Transcripts are ordered by their number, trimmed, and left out if blank. A space goes in only
  // when the next text starts with Latin and the previous one doesn't end in closing punctuation:
  // "你好" takes one before "Hello", "你好。" doesn't, and "世界" never does after "Hello". A single
  // transcript is returned untouched, with its own spaces.
  const std::vector<Case> cases{
      {{}, ""},
      {{{0, " lone "}}, " lone "},
      {{{0, "你好。"}, {1, "Hello world"}}, "你好。Hello world"},
      {{{0, "你好"}, {1, "Hello"}}, "你好 Hello"},
      {{{0, "Hello"}, {1, "世界"}}, "Hello世界"},
      {{{0, "Hello"}, {1, " "}}, "Hello"},
      {{{1, "b"}, {0, "a"}}, "a b"},
      {{{0, "  "}, {1, " x "}, {2, "y"}}, "x y"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_chunk_transcripts(c.transcripts), c.joined);
}

TEST(Wav, WrittenRecordingReadsBack) {
  const std::vector<std::int16_t> samples{0, 1, -1, 32767, -32768, 1234};
  const std::string bytes = write_wav_i16(samples, 48000);
  // The header takes 44 bytes and each sample two.
  ASSERT_EQ(bytes.size(), 44 + samples.size() * 2);
  const auto audio = read_wav_i16(bytes);
  ASSERT_TRUE(audio) << audio.error();
  EXPECT_EQ(audio->samples, samples);
  EXPECT_EQ(audio->wav_format, (WavFormat{1, 48000, 16, false}));
}

// Overwrites four bytes in little-endian order, as WAV stores numbers. The text is taken by value,
// so the caller's good file stays intact for the next row.
std::string with_u32(std::string bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

std::string with_u16(std::string bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
  return bytes;
}

TEST(Wav, MalformedFilesGiveClearErrors) {
  // Four samples make 8 data bytes after the 44-byte header, 52 in total. The rows below patch
  // fields at fixed offsets: format tag 20, channels 22, sample rate 24, bits 34, data size 40.
  const std::string good = write_wav_i16(std::vector<std::int16_t>{1, 2, 3, 4}, 16000);
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  // Sizes are checked against what is really there: cut at 30 bytes, the fmt body that starts at
  // 20 has 10 of its 16 bytes left.
  const std::vector<Case> cases{
      {"empty", "", "Invalid WAV file: truncated header (0 bytes)"},
      {"RIFF header only", good.substr(0, 12), "Invalid WAV file: missing fmt chunk"},
      {"header without data chunk", good.substr(0, 36), "Invalid WAV file: missing data chunk"},
      {"not RIFF", "RIFX" + good.substr(4), "Invalid WAV file: missing RIFF/WAVE header"},
      {"sample rate 0", with_u32(good, 24, 0), "Invalid WAV file: sample rate is 0"},
      {"no channels", with_u16(good, 22, 0), "Invalid WAV file: channel count is 0"},
      {"data size past the end", with_u32(good, 40, 1000),
       "Invalid WAV file: \"data\" chunk size 1000 exceeds the 8 bytes left"},
      {"fmt chunk cut short", good.substr(0, 30), "Invalid WAV file: \"fmt \" chunk size 16 exceeds the 10 bytes left"},
      {"24-bit", with_u16(good, 34, 24), "Expected 16-bit audio, got 24-bit"},
      {"compressed", with_u16(good, 20, 2), "Unsupported WAV format tag 2"},
  };
  for (const auto& c : cases) {
    const auto audio = read_wav_i16(c.bytes);
    ASSERT_FALSE(audio) << c.name;
    EXPECT_EQ(audio.error(), c.error) << c.name;
  }
}

TEST(Wav, StereoAndOddChunksAreReadAsStored) {
  // A LIST chunk of odd size (padded) before the data, and an odd trailing data byte.
  std::string bytes = write_wav_i16(std::vector<std::int16_t>{10, -10, 20, -20}, 44100, 2);
  // The size field says 3 but the chunk takes 12 bytes: 8 of header, "abc" and the pad byte. The
  // explicit length 4 is needed because the literal would otherwise end at its first zero byte.
  const std::string list_chunk = std::string("LIST") + std::string("\x03\0\0\0", 4) + "abc" + std::string(1, '\0');
  // Offset 36 is where the fmt chunk ends and the data chunk begins, so the new chunk lands
  // between them.
  bytes.insert(36, list_chunk);
  // The data size field has moved by 12, from 40 to 52. It now claims 9 bytes, 8 for the four
  // samples and one for the byte appended next, which the reader must drop.
  bytes = with_u32(bytes, 36 + list_chunk.size() + 4, 9);
  bytes += 'x';
  const auto audio = read_wav_i16(bytes);
  ASSERT_TRUE(audio) << audio.error();
  EXPECT_EQ(audio->samples, (std::vector<std::int16_t>{10, -10, 20, -20}));
  EXPECT_EQ(audio->wav_format.channels, 2);
  EXPECT_EQ(audio->wav_format.sample_rate, 44100u);
}

}  // namespace
}  // namespace orvane::audio
