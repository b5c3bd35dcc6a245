// The audio front end against a straightforward double-precision reference
// (direct DFT, mel weights and stacking written out again), dither off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "asr/local/features.h"

namespace orvane::asr::local {
namespace {

// A rising tone plus a weak fixed one, so that neighbouring frames differ. The phase (200 +
// 1500t)t sweeps at 200 + 3000t Hz, which is 500 Hz after 0.1 s. The amplitudes add up to at most
// 9300, well inside 16 bits.
std::vector<std::int16_t> chirp(std::size_t count, std::uint32_t rate) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    samples[i] = static_cast<std::int16_t>(9000.0 * std::sin(2 * std::numbers::pi * (200.0 + 1500.0 * t) * t) +
                                           300.0 * std::sin(0.37 * static_cast<double>(i)));
  }
  return samples;
}

// Builds 80 triangular bands over 257 spectrum bins, stored row by row, so band b and bin k sit at
// b * 257 + k. Band b uses edges b, b + 1 and b + 2, which is why 80 bands need 82 edges.
std::vector<double> reference_mel_weights() {
  const double mel_low = 31.748478;
  const double mel_high = 2595.0 * std::log10(1.0 + 8000.0 / 700.0);
  std::vector<long> bins(82);
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const double mel = (mel_high - mel_low) * static_cast<double>(i) / 81.0 + mel_low;
    const double hz = (std::pow(10.0, mel / 2595.0) - 1.0) * 700.0;
    bins[i] = std::max(0L, static_cast<long>(std::floor(hz * 512.0 / 16000.0)));
    // Pushes an edge up when it does not pass the already adjusted one before it, so one shift can
    // ripple on. Without this, edges 1, 2, 2 would leave a band only bin 1, where its weight is 0,
    // and the band would hold no energy.
    if (i > 0 && bins[i - 1] >= bins[i]) bins[i] = bins[i - 1] + 1;
  }
  std::vector<double> weights(80 * 257, 0.0);
  for (std::size_t b = 0; b < 80; ++b) {
    for (long j = bins[b]; j < bins[b + 2] && j < 257; ++j) {
      // The weight climbs from 0 at the first edge to 1 at the middle one, then falls towards the
      // third, which is left out. With edges 4, 6, 9 the weights of bins 4 to 8 are 0, 1/2, 1, 2/3
      // and 1/3.
      weights[b * 257 + static_cast<std::size_t>(j)] =
          j < bins[b + 1] ? static_cast<double>(j - bins[b]) / static_cast<double>(bins[b + 1] - bins[b])
                          : static_cast<double>(bins[b + 2] - j) / static_cast<double>(bins[b + 2] - bins[b + 1]);
    }
  }
  return weights;
}

// The whole front end in double precision, without dither.
std::vector<double> reference_features(const std::vector<std::int16_t>& samples, std::uint32_t rate,
                                       std::size_t* rows) {
  // The samples keep their 16-bit scale; nothing divides them by 32768, and the production values
  // are compared on that same scale.
  std::vector<double> x;
  if (rate == 16000) {
    for (auto s : samples) x.push_back(s);
  } else {
    const double ratio = 16000.0 / rate;
    // The output length is cut down to a whole number: 2 samples at 48 kHz give 0.67, so none, and
    // 3 give one.
    const auto m = static_cast<std::size_t>(static_cast<double>(samples.size()) * ratio);
    for (std::size_t q = 0; q < m; ++q) {
      // Position of output sample q in the input, for linear interpolation. At 44.1 kHz, q = 1
      // falls at 2.75625, so it takes 0.24375 of sample 2 and 0.75625 of sample 3.
      const double p = static_cast<double>(q) / ratio;
      const auto i = static_cast<std::size_t>(p);
      const double f = p - static_cast<double>(i);
      // The last input sample has no right neighbour, so it is used as it is.
      x.push_back(i + 1 < samples.size() ? samples[i] * (1 - f) + samples[i + 1] * f : samples[i]);
    }
  }
  const std::size_t n = x.size();
  // Pre-emphasis runs from the end so that x[q - 1] is still the unfiltered value; going forwards
  // would feed filtered samples back in. x[0] stays unchanged. At least one sample must have
  // survived resampling, since n - 1 is unsigned.
  for (std::size_t q = n - 1; q > 0; --q) x[q] -= 0.97 * x[q - 1];
  // Windows of 400 samples start every 160, and a tail too short for a whole window is dropped.
  // 1360 samples give 960 / 160 + 1 = 7 frames; anything up to 400 gives one.
  const std::size_t frames = n <= 400 ? 1 : (n - 400) / 160 + 1;
  const std::vector<double> mel = reference_mel_weights();
  std::vector<std::vector<double>> log_mel(frames, std::vector<double>(80));
  for (std::size_t t = 0; t < frames; ++t) {
    std::vector<double> buffer(512, 0.0);
    // The window fills 400 of the 512 places and the rest stay zero. The check against n matters
    // only for inputs shorter than one window, whose single frame is padded with zeros too.
    for (std::size_t k = 0; k < 400 && 160 * t + k < n; ++k) {
      // Dividing by 399 makes the window symmetric: it is 0.08 at both k = 0 and k = 399.
      buffer[k] = x[160 * t + k] * (0.54 - 0.46 * std::cos(2 * std::numbers::pi * static_cast<double>(k) / 399.0));
    }
    std::vector<double> power(257);
    for (std::size_t k = 0; k < 257; ++k) {
      double re = 0, im = 0;
      for (std::size_t m = 0; m < 512; ++m) {
        // Reducing k * m modulo 512 leaves the angle the same up to whole turns and keeps the
        // argument of sin and cos small, where they lose less precision.
        const double angle = -2 * std::numbers::pi * static_cast<double>(k * m % 512) / 512.0;
        re += buffer[m] * std::cos(angle);
        im += buffer[m] * std::sin(angle);
      }
      power[k] = re * re + im * im;
    }
    for (std::size_t b = 0; b < 80; ++b) {
      double energy = 0;
      for (std::size_t k = 0; k < 257; ++k) energy += mel[b * 257 + k] * power[k];
      // The floor keeps an empty band finite, as the logarithm of 0 would be minus infinity.
      log_mel[t][b] = std::log(std::max(energy, 1e-20));
    }
  }
  *rows = (frames + 5) / 6;
  // One row per started group of six frames, so 7 frames give (7 + 5) / 6 = 2 rows of 7 * 80 = 560
  // values.
  std::vector<double> out;
  for (std::size_t i = 0; i < *rows; ++i) {
    for (std::size_t k = 0; k < 7; ++k) {
      // s counts along the frame sequence with three copies of frame 0 put in front, and positions
      // past the end repeat the last frame. With 7 frames, row 0 takes frames 0 0 0 0 1 2 3 and
      // row 1 takes 3 4 5 6 6 6 6.
      const std::size_t s = 6 * i + k;
      const std::size_t frame = s < 3 ? 0 : std::min(s - 3, frames - 1);
      out.insert(out.end(), log_mel[frame].begin(), log_mel[frame].end());
    }
  }
  return out;
}

TEST(FrontEnd, MatchesDoublePrecisionReference) {
  struct Case {
    const char* name;
    std::size_t count;
    std::uint32_t rate;
  };
  // 1360 samples at 16 kHz give 7 frames: two rows, the second right-padded.
  const Case cases[] = {{"16 kHz, seven frames", 1360, 16000},
                        {"48 kHz resampled", 9000, 48000},
                        {"44.1 kHz resampled", 4410, 44100},
                        {"shorter than one frame", 100, 16000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto samples = chirp(c.count, c.rate);
    // The null dither source turns the noise off; with noise the values could not be compared with
    // a fixed reference.
    auto features = sensevoice_features(samples, c.rate, nullptr);
    ASSERT_TRUE(features) << features.error();
    std::size_t rows = 0;
    const auto expected = reference_features(samples, c.rate, &rows);
    ASSERT_EQ(features->rows, rows);
    ASSERT_EQ(features->values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // The tolerance is relative for values above 1 in size and absolute below that: an expected
      // 20 may be off by 0.02, an expected 0.1 by 0.001.
      ASSERT_NEAR(features->values[i], expected[i], 1e-3 * std::max(1.0, std::abs(expected[i])))
          << "row " << i / kFeatureWidth << " column " << i % kFeatureWidth;
    }
  }
}

TEST(FrontEnd, FrameAndRowCounts) {
  struct Case {
    std::size_t count;
    std::uint32_t rate;
    std::size_t rows;
    std::size_t resampled;
  };
  // 559 and 560 samples are one and two frames; one second is 98 frames, 17 rows.
  const Case cases[] = {{100, 16000, 1, 100},     {559, 16000, 1, 559},   {560, 16000, 1, 560},
                        {16000, 16000, 17, 16000}, {48000, 48000, 17, 16000}, {44100, 44100, 17, 16000},
                        {8000, 8000, 17, 16000},   {3, 48000, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " samples at " << c.rate);
    // The signal is constant because only the sizes count here; the last case still makes a full
    // row from a single sample left after resampling.
    const std::vector<std::int16_t> samples(c.count, 1000);
    EXPECT_EQ(resample_to_16k(samples, c.rate).size(), c.resampled);
    auto features = sensevoice_features(samples, c.rate, nullptr);
    ASSERT_TRUE(features);
    EXPECT_EQ(features->rows, c.rows);
  }
  const std::vector<std::int16_t> two(2, 1000);
  EXPECT_FALSE(sensevoice_features(two, 48000, nullptr)) << "nothing left after resampling";
  EXPECT_FALSE(sensevoice_features({}, 16000, nullptr));
}

TEST(FrontEnd, StacksSevenFramesWithThreeCopiesOfTheFirstInFront) {
  // Six frames: one row of L0 L0 L0 L0 L1 L2 L3.
  auto features = sensevoice_features(chirp(1200, 16000), 16000, nullptr);
  ASSERT_TRUE(features);
  ASSERT_EQ(features->rows, 1u);
  auto block = [&](std::size_t k) {
    return std::vector<float>(features->values.begin() + static_cast<long>(k * kMelBands),
                              features->values.begin() + static_cast<long>((k + 1) * kMelBands));
  };
  // Exact equality is right here, because these blocks are copies of one frame and not separate
  // calculations.
  for (std::size_t k = 1; k < 4; ++k) EXPECT_EQ(block(k), block(0)) << k;
  EXPECT_NE(block(4), block(3));
  EXPECT_NE(block(5), block(4));
  EXPECT_NE(block(6), block(5));
}

// Every draw 0: u1 = 0 floors at 1e-10 and u2 = 0, so z = sqrt(-2 ln 1e-10) = 6.787.
class FixedDither final : public DitherSource {
 public:
  std::uint32_t next_u32() override { return 0; }
};

TEST(FrontEnd, DitherKeepsSilenceFiniteAndVariesBetweenRuns) {
  const std::vector<std::int16_t> silence(1600, 0);
  auto plain = sensevoice_features(silence, 16000, nullptr);
  ASSERT_TRUE(plain);
  EXPECT_FLOAT_EQ(plain->values[0], -46.0517f) << "zero energy floors at ln(1e-20)";

  // Leaving out the third argument selects the default dither source, which is not the same as
  // passing null: that source adds noise, and the noise differs from one call to the next.
  auto first = sensevoice_features(silence, 16000);
  auto second = sensevoice_features(silence, 16000);
  ASSERT_TRUE(first && second);
  // The limit -46.0 lies just above the silent floor of -46.0517, so passing it means the noise
  // put energy into every band of every row.
  EXPECT_TRUE(std::all_of(first->values.begin(), first->values.end(),
                          [](float v) { return std::isfinite(v) && v > -46.0f; }));
  EXPECT_NE(first->values, second->values);

  // An injected source makes the dither reproducible: a constant offset of
  // 6.787 on every sample, which pre-emphasis turns into a small DC level.
  FixedDither dither_a, dither_b;
  // Each run gets its own source object, so equal results cannot come from one run continuing
  // where the other stopped.
  auto a = sensevoice_features(silence, 16000, &dither_a);
  auto b = sensevoice_features(silence, 16000, &dither_b);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->values, b->values);
  // After pre-emphasis a constant 6.787 becomes 6.787 * 0.03, about 0.2 per sample, which is
  // enough to lift band 0 off the floor.
  EXPECT_GT(a->values[0], -46.0f);
}

TEST(FrontEnd, MelWeightsAreTrianglesOnStrictlyIncreasingBins) {
  const auto& weights = mel_filterbank();
  ASSERT_EQ(weights.size(), 80u * 257u);
  // Raw bins 0, 1, 2, 2, 3 become 0, 1, 2, 3, 4: band 0 peaks at bin 1, band 1 at bin 2.
  EXPECT_EQ(weights[0 * 257 + 0], 0.0f);
  EXPECT_EQ(weights[0 * 257 + 1], 1.0f);
  EXPECT_EQ(weights[1 * 257 + 2], 1.0f);
  EXPECT_EQ(weights[2 * 257 + 3], 1.0f);
  for (std::size_t b = 0; b < 80; ++b) {
    // The edges strictly increase, so each middle edge is a bin of its own with weight exactly 1.
    // Scaling bands by their width would lower the peaks of the wide ones.
    const float peak = *std::max_element(weights.begin() + static_cast<long>(b * 257),
                                         weights.begin() + static_cast<long>((b + 1) * 257));
    EXPECT_EQ(peak, 1.0f) << "band " << b << " is not normalised by width";
  }
}

TEST(FrontEnd, PowerSpectrumIsTheUnscaledTransform) {
  std::vector<float> frame(512, 0.0f);
  // A single sample of 2 has the same magnitude, 2, in every bin, so each power is 4. A transform
  // scaled by 1/512 would fail this.
  frame[0] = 2.0f;
  const auto impulse = frame_power_spectrum(frame, 512);
  ASSERT_EQ(impulse.size(), 257u);
  for (float p : impulse) EXPECT_FLOAT_EQ(p, 4.0f);
  std::vector<float> cosine(512);
  // Exactly 8 whole cycles fit in 512 samples, so the energy lands in bin 8 and does not leak into
  // bin 9. The magnitude there is 512 / 2 = 256, and its power 65536.
  for (std::size_t m = 0; m < 512; ++m) cosine[m] = static_cast<float>(std::cos(2 * std::numbers::pi * 8 * m / 512.0));
  const auto tone = frame_power_spectrum(cosine, 512);
  EXPECT_NEAR(tone[8], 256.0f * 256.0f, 1.0f);
  EXPECT_NEAR(tone[9], 0.0f, 1e-3f);
}

}  // namespace
}  // namespace orvane::asr::local
