// Local recognition speed: the front end and the decoder per second of
// audio, and the whole recogniser against a plain ONNX Runtime run on the
// same features with the same model (our overhead over the model run).
//
// The argument is seconds of 48 kHz audio per iteration. The model is the stand-in of the tests unless ORVANE_BENCH_MODEL_DIR names
// a folder with the real "model.onnx" and "tokens.json".
#include <benchmark/benchmark.h>
#include <onnxruntime_cxx_api.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "asr/local/ctc_decoder.h"
#include "asr/local/features.h"
#include "asr/local/sensevoice_session.h"
#include "asr/local/token_table.h"

namespace orvane::bench::asr_recognition {

using namespace orvane::asr::local;
using orvane::Result;

constexpr std::size_t kRealVocabulary = 25055;

std::filesystem::path model_dir() {
  if (const char* dir = std::getenv("ORVANE_BENCH_MODEL_DIR")) return dir;
  return std::filesystem::path(ORVANE_TEST_FIXTURES_DIR) / "onnx" / "sensevoice-small";
}

std::vector<std::int16_t> speech_like(std::size_t seconds) {
  std::vector<std::int16_t> samples(seconds * 48000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / 48000.0;
    samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(2 * std::numbers::pi * (150.0 + 40.0 * std::sin(t)) * t));
  }
  return samples;
}

void BM_FrontEnd(benchmark::State& state) {
  const auto audio = speech_like(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(sensevoice_features(audio, 48000));
}
BENCHMARK(BM_FrontEnd)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Scores of the real vocabulary's width: 17 rows a second plus the 4 prompt frames.
void BM_Decode(benchmark::State& state) {
  const std::size_t frames = 17 * static_cast<std::size_t>(state.range(0)) + 4;
  std::vector<float> scores(frames * kRealVocabulary);
  for (std::size_t i = 0; i < scores.size(); ++i) scores[i] = static_cast<float>((i * 2654435761u) % 1000) / 100.0f;
  TokenTable tokens;
  for (std::uint64_t id = 0; id < kRealVocabulary; ++id) tokens.insert(id, id % 2 ? "\u2581w" : "x");
  const FirstOutput output = Result<ScoreTensor>(ScoreTensor{
      {1, static_cast<std::int64_t>(frames), static_cast<std::int64_t>(kRealVocabulary)}, scores});
  const LocalAsrRequest request;
  for (auto _ : state) benchmark::DoNotOptimize(sensevoice_ctc_decode(output, request, tokens));
}
BENCHMARK(BM_Decode)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

FeatureMatrix features_of(std::size_t seconds) { return *sensevoice_features(speech_like(seconds), 48000, nullptr); }

// The recogniser on ready features: inputs, run, decoding.
void BM_Recogniser(benchmark::State& state) {
  LocalAsrRequest request = new_local_asr_request("en", "sensevoice-small");
  request.use_gpu = false;
  auto session = SenseVoiceSession::create(model_dir() / "model.onnx", request);
  auto tokens = load_token_table(model_dir() / "tokens.json");
  if (!session || !tokens) {
    state.SkipWithError("model not loadable");
    return;
  }
  const FeatureMatrix features = features_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize((*session)->recognise(features, request, *tokens));
}
BENCHMARK(BM_Recogniser)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The same model and features through ONNX Runtime alone.
void BM_PlainOrtRun(benchmark::State& state) {
  static Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "bench");
  std::ifstream in(model_dir() / "model.onnx", std::ios::binary);
  const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  Ort::SessionOptions options;
  options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
  options.SetInterOpNumThreads(1);
  options.SetIntraOpNumThreads(4);
  options.DisableCpuMemArena();
  Ort::Session session(env, bytes.data(), bytes.size(), options);
  FeatureMatrix features = features_of(static_cast<std::size_t>(state.range(0)));
  const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  const std::array<std::int64_t, 3> shape{1, static_cast<std::int64_t>(features.rows), 560};
  const std::array<std::int64_t, 1> one{1};
  std::array<std::int32_t, 3> scalars{static_cast<std::int32_t>(features.rows), 4, 14};
  const std::array<const char*, 4> inputs{"speech", "speech_lengths", "language", "textnorm"};
  Ort::AllocatorWithDefaultOptions allocator;
  const auto output_name = session.GetOutputNameAllocated(0, allocator);
  const std::array<const char*, 1> outputs{output_name.get()};
  for (auto _ : state) {
    std::array<Ort::Value, 4> values{
        Ort::Value::CreateTensor<float>(memory, features.values.data(), features.values.size(), shape.data(), 3),
        Ort::Value::CreateTensor<std::int32_t>(memory, &scalars[0], 1, one.data(), 1),
        Ort::Value::CreateTensor<std::int32_t>(memory, &scalars[1], 1, one.data(), 1),
        Ort::Value::CreateTensor<std::int32_t>(memory, &scalars[2], 1, one.data(), 1)};
    benchmark::DoNotOptimize(session.Run(Ort::RunOptions{nullptr}, inputs.data(), values.data(), 4, outputs.data(), 1));
  }
}
BENCHMARK(BM_PlainOrtRun)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::asr_recognition
