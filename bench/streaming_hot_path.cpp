// CPU per second of streamed audio on a streaming session's hot path: each
// 200 ms unit of 48 kHz capture resampled to 16 kHz, written as PCM,
// gzip-compressed and framed as a Volcengine audio packet (what happens
// between the capture channel and the socket task's write); and the same
// through a Volcengine session whose socket task sends the packets to a
// loopback server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "asr/cloud/volcengine/volcengine_client.h"
#include "asr/cloud/volcengine/volcengine_frames.h"
#include "audio/pcm/resample.h"
#include "core/runtime/runtime.h"
#include "support/ws_test_server.h"

namespace orvane::bench::streaming_hot_path {

// Speech-like capture: a few harmonics with noise, so gzip sees real entropy.
std::vector<std::int16_t> capture(std::size_t samples) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 300.0);
  std::vector<std::int16_t> out(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / 48000.0;
    const double voice = 4000 * std::sin(2 * std::numbers::pi * 180 * t) + 2000 * std::sin(2 * std::numbers::pi * 540 * t);
    out[i] = static_cast<std::int16_t>(std::clamp(voice + noise(random), -32768.0, 32767.0));
  }
  return out;
}

void BM_StreamedSecond(benchmark::State& state) {
  constexpr std::size_t kUnit = 9600;
  const std::vector<std::int16_t> second = capture(48000);
  std::int32_t sequence = 2;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t at = 0; at < second.size(); at += kUnit) {
      const auto unit = orvane::audio::resample_linear_i16(std::span(second).subspan(at, kUnit), 48000, 16000);
      const std::string frame = orvane::asr::cloud::encode_volcengine_audio_samples(sequence++, unit, false);
      bytes += frame.size();
      benchmark::DoNotOptimize(frame.data());
    }
  }
  state.counters["frame_bytes_per_s"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  state.SetLabel("one second of 48 kHz capture per iteration");
}
BENCHMARK(BM_StreamedSecond)->Unit(benchmark::kMicrosecond);

namespace asio = boost::asio;
using orvane::asr::cloud::VolcengineAsrClient;

// The service's side: reads every message and counts it.
asio::awaitable<void> count_messages(orvane::test::WsPeer& peer, std::atomic<std::size_t>& received) {
  for (;;) {
    std::optional<orvane::net::WebSocketMessage> message = co_await peer.receive();
    if (!message) co_return;
    ++received;
  }
}

asio::awaitable<void> send_second(VolcengineAsrClient& client, const std::vector<std::int16_t>& second) {
  constexpr std::size_t kUnit = 9600;
  for (std::size_t at = 0; at < second.size(); at += kUnit) {
    const auto unit = orvane::audio::resample_linear_i16(std::span(second).subspan(at, kUnit), 48000, 16000);
    (void)co_await client.send_audio(unit);
  }
}

// Process CPU: the loopback server's reading of the frames counts in too,
// so this is an upper bound of the sending side's cost.
void BM_StreamedSecondSent(benchmark::State& state) {
  std::atomic<std::size_t> received{0};
  orvane::test::WsScript script;
  script.serve = [&received](orvane::test::WsPeer& peer) { return count_messages(peer, received); };
  orvane::test::WsTestServer server(std::move(script));
  orvane::core::runtime::Runtime runtime({.worker_threads = 2});
  const orvane::asr::cloud::VolcengineCredentials auth = orvane::asr::cloud::VolcengineApiKey{"bench"};
  auto connected = runtime
                       .spawn(orvane::asr::cloud::volcengine_asr_connect(
                           {.auth = auth, .endpoint = server.url("/api/v3/sauc/bigmodel_async"), .streaming = true}))
                       .join();
  if (!connected || !*connected) {
    state.SkipWithError("the loopback session did not open");
    return;
  }
  std::unique_ptr<VolcengineAsrClient> client = std::move(**connected);
  const std::vector<std::int16_t> second = capture(48000);
  std::size_t expected = 1;  // the configuration request
  for (auto _ : state) {
    (void)runtime.spawn(send_second(*client, second)).join();
    expected += 5;
    while (received.load() < expected) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  state.SetLabel("one second of 48 kHz capture per iteration, sent");
}
BENCHMARK(BM_StreamedSecondSent)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace orvane::bench::streaming_hot_path
