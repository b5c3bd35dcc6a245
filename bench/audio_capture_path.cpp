// The capture callback's work per buffer: format conversion, down-mix,
// resampling to 48 kHz and the hand-over to the recording or to streaming
// chunks. "items" are device frames; the real-time ratio counter is how many
// seconds of audio one second of one core converts.
#include <benchmark/benchmark.h>

#include <cmath>

#include "audio/capture/input_stream.h"

namespace orvane::audio {
namespace audio_capture_path {

struct Source {
  SampleFormat format;
  std::uint16_t channels;
  std::uint32_t rate;
};

template <class Sample>
std::vector<Sample> tone(std::size_t samples, double amplitude) {
  std::vector<Sample> out(samples);
  for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<Sample>(amplitude * std::sin(0.05 * double(i)));
  return out;
}

void report(benchmark::State& state, const Source& source, std::size_t frames_per_buffer) {
  const auto frames = static_cast<std::int64_t>(state.iterations() * frames_per_buffer);
  state.SetItemsProcessed(frames);
  state.counters["realtime_ratio"] =
      benchmark::Counter(double(frames) / source.rate, benchmark::Counter::kIsRate);
}

// A 10 ms buffer of the source through the whole data callback, streaming, chunks drained.
void BM_CaptureCallback(benchmark::State& state, Source source) {
  const std::size_t frames = source.rate / 100;
  const std::size_t samples = frames * source.channels;
  std::vector<float> floats = tone<float>(samples, 0.4);
  std::vector<std::int16_t> shorts = tone<std::int16_t>(samples, 12000);
  std::vector<std::uint16_t> unsigned_shorts(samples);
  for (std::size_t i = 0; i < samples; ++i) unsigned_shorts[i] = static_cast<std::uint16_t>(shorts[i] + 32768);
  const void* data = source.format == SampleFormat::F32   ? static_cast<const void*>(floats.data())
                     : source.format == SampleFormat::I16 ? static_cast<const void*>(shorts.data())
                                                          : static_cast<const void*>(unsigned_shorts.data());
  const InputBuffer buffer{source.format, data, samples};

  auto shared = std::make_shared<CaptureShared>();
  shared->binding = std::make_shared<ThreadBinding>();
  auto [sender, receiver] = core::runtime::bounded_channel<AudioChunk>(kAudioChannelCapacity);
  shared->audio_sender.store(std::make_shared<const AudioSender>(std::move(sender)));
  shared->capturing = true;
  shared->streaming = true;
  CaptureCallbacks callbacks(shared, StreamFormat{source.channels, source.rate, source.rate != 48000});
  for (auto _ : state) {
    callbacks.on_data(buffer);
    while (receiver.try_recv()) {
    }
  }
  report(state, source, frames);
}

BENCHMARK_CAPTURE(BM_CaptureCallback, f32_stereo_44100, Source{SampleFormat::F32, 2, 44100});
BENCHMARK_CAPTURE(BM_CaptureCallback, f32_stereo_48000, Source{SampleFormat::F32, 2, 48000});
BENCHMARK_CAPTURE(BM_CaptureCallback, i16_mono_48000, Source{SampleFormat::I16, 1, 48000});
BENCHMARK_CAPTURE(BM_CaptureCallback, i16_stereo_44100, Source{SampleFormat::I16, 2, 44100});
BENCHMARK_CAPTURE(BM_CaptureCallback, u16_mono_16000, Source{SampleFormat::U16, 1, 16000});

}  // namespace audio_capture_path
}  // namespace orvane::audio
