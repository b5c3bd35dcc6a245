// Per-buffer capture arithmetic: channel choice, down-mix, resampling to 48 kHz, format conversion.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/capture/sample_conversion.h"

namespace orvane::audio {
namespace {

// Feeds small hand-made buffers to the capture conversions and compares the output with values
// worked out by hand. This helper builds interleaved frames of one sine wave, scaled separately
// per side, so a test can silence a channel or make both alike; the wave starts at zero. The
// channel decision lives in a ChannelModeCache that the caller passes along with each buffer: the
// first buffer settles it and later ones are mixed the same way.
std::vector<float> stereo(std::size_t frames, float left, float right) {
  std::vector<float> samples;
  for (std::size_t i = 0; i < frames; ++i) {
    const float wave = std::sin(static_cast<float>(i) * 0.1f);
    samples.push_back(left * wave);
    samples.push_back(right * wave);
  }
  return samples;
}

TEST(ChannelMode, FirstBufferDecidesAndTheChoiceHolds) {
  struct Case {
    const char* name;
    std::vector<float> first_buffer;
    ChannelMode mode;
  };
  // One channel is picked only when the other is silent. Silence on both sides, or too few frames
  // to judge, falls back to the mean, even though the nine-frame case has sound on the left alone.
  const std::vector<Case> cases{
      {"left only", stereo(1200, 0.5f, 0.0f), ChannelMode::single(0)},
      {"right only", stereo(1200, 0.0f, 0.5f), ChannelMode::single(1)},
      {"both alike", stereo(1200, 0.5f, 0.5f), ChannelMode::mean()},
      {"silence", stereo(1200, 0.0f, 0.0f), ChannelMode::mean()},
      {"shorter than 10 frames", stereo(9, 0.5f, 0.0f), ChannelMode::mean()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detect_channel_mode(c.first_buffer, 2, 48000), c.mode) << c.name;
  }

  // Left-only first: the right channel is ignored later even when it is loud.
  ChannelModeCache cache{0};
  (void)downmix_to_mono_f32(stereo(1200, 0.5f, 0.0f), 2, 48000, cache);
  // Averaging these two frames would give 0.5 and 0.55, so the expected 0.1 and 0.2 can only come
  // from the left channel.
  const std::vector<float> later{0.1f, 0.9f, 0.2f, 0.9f};
  EXPECT_EQ(downmix_to_mono_f32(later, 2, 48000, cache), (std::vector<float>{0.1f, 0.2f}));
}

TEST(Downmix, AveragesFramesAndTruncatesIntegerMeans) {
  ChannelModeCache cache{1};  // averaging
  // 7 / 2 gives 3 and -7 / 2 gives -3, since integer division drops the fraction towards zero. The
  // lone 100 is still divided by two channels, which gives 50.
  const std::vector<std::int16_t> samples{3, 4, -3, -4, 100};  // last frame is short
  EXPECT_EQ(downmix_to_mono_i16(samples, 2, 48000, cache), (std::vector<std::int16_t>{3, -3, 50}));
  const std::vector<float> floats{0.25f, 0.75f, -1.0f, 0.0f};
  EXPECT_EQ(downmix_to_mono_f32(floats, 2, 48000, cache), (std::vector<float>{0.5f, -0.5f}));
}

TEST(ToCaptureSamples, StereoAt44100GivesTenMillisecondsAt48k) {
  ChannelModeCache cache{0};
  // 441 frames at 44,100 Hz last 10 ms, which is 480 samples at 48,000 Hz. The buffer size passed
  // on counts samples, here 882, not frames.
  const std::vector<float> buffer = stereo(441, 0.5f, 0.5f);
  const auto samples = to_capture_samples(InputBuffer{SampleFormat::F32, buffer.data(), buffer.size()},
                                          StreamFormat{2, 44100, true}, cache);
  EXPECT_EQ(samples.size(), 480u);
  EXPECT_EQ(samples[0], 0);

  const std::vector<std::int16_t> native(480, 1000);
  EXPECT_EQ(to_capture_samples(InputBuffer{SampleFormat::I16, native.data(), native.size()},
                               StreamFormat{1, 48000, false}, cache),
            native);
}

TEST(ToCaptureSamples, FormatConversionTable) {
  ChannelModeCache cache{0};
  // The midpoint 32768 maps to 0 and the lowest value to -32767, not -32768, so the output range
  // is symmetric.
  const std::vector<std::uint16_t> unsigned_samples{65535, 0, 32768};
  EXPECT_EQ(to_capture_samples(InputBuffer{SampleFormat::U16, unsigned_samples.data(), unsigned_samples.size()},
                               StreamFormat{}, cache),
            (std::vector<std::int16_t>{32767, -32767, 0}));
  // Values beyond 1.0 are clamped before scaling, otherwise 2.0 would not fit 16 bits. The
  // fraction is then dropped: 0.5 * 32767 = 16383.5 becomes 16383.
  const std::vector<float> floats{1.0f, -1.0f, 2.0f, -2.0f, 0.5f, -0.00001f};
  EXPECT_EQ(to_capture_samples(InputBuffer{SampleFormat::F32, floats.data(), floats.size()}, StreamFormat{}, cache),
            (std::vector<std::int16_t>{32767, -32767, 32767, -32767, 16383, 0}));
}

TEST(RmsLevel, UsesFrameAveragesAndIsZeroWhenEmpty) {
  EXPECT_EQ(rms_level({}, 1), 0.0f);
  const std::vector<float> opposite{0.5f, -0.5f, 0.5f, -0.5f};
  EXPECT_EQ(rms_level(opposite, 2), 0.0f);  // the frames cancel out
  EXPECT_FLOAT_EQ(rms_level(opposite, 1), 0.5f);
  // Levels divide by 32768, so 16384 is exactly 0.5, unlike the conversion to 16 bits, which
  // scales by 32767.
  const std::vector<std::int16_t> half(100, 16384);
  EXPECT_FLOAT_EQ(buffer_level(InputBuffer{SampleFormat::I16, half.data(), half.size()}, 1), 0.5f);
}

}  // namespace
}  // namespace orvane::audio
