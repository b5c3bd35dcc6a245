// Reading a recorded streamed answer: 20,000 Chat Completions events making a
// 200,000-character answer, cut into chunks at random places, framed,
// assembled and shown to an observer that copies each snapshot's new text.
// Goal: under 150 ms of CPU for the whole stream.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "chat/streaming/stream_reader.h"

namespace orvane::bench::chat_stream_reading {

using namespace orvane;

std::string recorded_stream() {
  std::string stream;
  for (int i = 0; i < 20'000; ++i) {
    stream += "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"字字字字字字字字字字\"}}]}\n\n";
  }
  stream += "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n";
  return stream;
}

std::vector<std::string_view> random_chunks(std::string_view stream) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> size(1, 4096);
  std::vector<std::string_view> chunks;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = std::min(size(random), stream.size() - at);
    chunks.push_back(stream.substr(at, n));
    at += n;
  }
  return chunks;
}

void BM_ReadRecordedStream(benchmark::State& state) {
  const std::string stream = recorded_stream();
  const auto chunks = random_chunks(stream);
  for (auto _ : state) {
    chat::ChatStreamReader reader(true, "deepseek");
    std::size_t shown = 0;
    std::string last_delta;
    bool done = false;
    for (const auto chunk : chunks) {
      if (reader.add_chunk(chunk)) break;
      for (auto step = reader.next(); step.snapshot || step.outcome; step = reader.next()) {
        if (step.outcome) {
          done = step.outcome->has_value();
          break;
        }
        last_delta.assign(step.snapshot->text.substr(shown));  // what an observer copies: the new part
        shown = step.snapshot->text.size();
      }
    }
    if (!done) state.SkipWithError("stream not assembled");
    benchmark::DoNotOptimize(last_delta);
  }
  state.counters["events"] = 20'002;
  state.counters["answer_chars"] = 200'000;
}
BENCHMARK(BM_ReadRecordedStream)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace orvane::bench::chat_stream_reading
