#include "asr/local/sensevoice_session.h"

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "asr/local/ctc_decoder.h"
#include "asr/local/debug_onnx.h"
#include "core/system_error.h"

namespace orvane::asr::local {
namespace {

constexpr std::int32_t kTextNormalisation = 14;
constexpr std::array<const char*, 4> kInputNames{"speech", "speech_lengths", "language", "textnorm"};

// The runtime's process-wide environment, created on first use and kept to
// the end of the process (sessions may outlive any static owner).
Ort::Env& ort_environment() {
  static Ort::Env* environment = new Ort::Env(ORT_LOGGING_LEVEL_WARNING, "orvane");
  return *environment;
}

std::string error_text(const std::exception& error) { return error.what(); }

bool cuda_available() {
  try {
    const auto providers = Ort::GetAvailableProviders();
    return std::find(providers.begin(), providers.end(), "CUDAExecutionProvider") != providers.end();
  } catch (const Ort::Exception&) {
    return false;
  }
}

void print_input_stats(const FeatureMatrix& features) {
  float min = std::numeric_limits<float>::infinity();
  float max = -std::numeric_limits<float>::infinity();
  double sum = 0.0;
  for (float value : features.values) {
    if (!std::isnan(value)) {
      min = std::min(min, value);
      max = std::max(max, value);
    }
    sum += value;
  }
  const double mean = features.values.empty() ? 0.0 : sum / static_cast<double>(features.values.size());
  debug_line("[SenseVoice DEBUG] Input tensor stats:");
  debug_line("  Shape: (1, {}, {})", features.rows, kFeatureWidth);
  debug_line("  Value range: [{:.3f}, {:.3f}]", min, max);
  debug_line("  Mean: {:.3f}", mean);
}

template <class T>
Result<Ort::Value> make_tensor(const Ort::MemoryInfo& memory, T* data, std::size_t count,
                               std::span<const std::int64_t> shape, std::string_view what) {
  try {
    return Ort::Value::CreateTensor<T>(memory, data, count, shape.data(), shape.size());
  } catch (const Ort::Exception& error) {
    return fail(std::string(what) + error_text(error));
  }
}

FirstOutput first_output(std::vector<Ort::Value>& outputs) {
  if (outputs.empty()) return std::nullopt;
  try {
    Ort::Value& value = outputs.front();
    const auto info = value.GetTensorTypeAndShapeInfo();
    if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
      return Result<ScoreTensor>(fail("Failed to extract tensor: the first output does not hold 32-bit floats"));
    }
    ScoreTensor scores;
    scores.shape = info.GetShape();
    scores.values = std::span<const float>(value.GetTensorData<float>(), info.GetElementCount());
    return Result<ScoreTensor>(std::move(scores));
  } catch (const Ort::Exception& error) {
    return Result<ScoreTensor>(fail("Failed to extract tensor: " + error_text(error)));
  }
}

}  // namespace

struct SenseVoiceSession::Impl {
  Ort::Session session{nullptr};
  std::vector<std::string> output_names;
};

SenseVoiceSession::SenseVoiceSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SenseVoiceSession::~SenseVoiceSession() = default;

std::int32_t sensevoice_language_id(const std::optional<std::string>& language) {
  if (!language) return 0;
  static constexpr std::pair<std::string_view, std::int32_t> kIds[] = {
      {"zh", 3},  {"zh-CN", 3},     {"zh-TW", 3}, {"zh-Hant", 3},  {"chinese", 3}, {"en", 4},
      {"english", 4}, {"yue", 7},   {"cantonese", 7}, {"ja", 11}, {"japanese", 11}, {"ko", 12},
      {"korean", 12}, {"nospeech", 13}};
  for (const auto& [text, id] : kIds) {
    if (*language == text) return id;
  }
  return 0;
}

Result<std::unique_ptr<SenseVoiceSession>> SenseVoiceSession::create(const std::filesystem::path& model_file,
                                                                      const LocalAsrRequest& request) {
  Ort::SessionOptions options{nullptr};
  try {
    options = Ort::SessionOptions();
  } catch (const Ort::Exception& error) {
    return fail("Failed to create session builder: " + error_text(error));
  }
  // Each setting reports its own failure.
  const std::pair<const char*, std::function<void()>> settings[] = {
      {"Failed to set optimization level: ",
       [&] { options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL); }},
      {"Failed to set inter_threads: ", [&] { options.SetInterOpNumThreads(1); }},
      {"Failed to set intra_threads: ",
       [&] { options.SetIntraOpNumThreads(static_cast<int>(request.intra_threads.value_or(4))); }},
  };
  for (const auto& [prefix, apply] : settings) {
    try {
      apply();
    } catch (const Ort::Exception& error) {
      return fail(prefix + error_text(error));
    }
  }
  // Providers are registered leniently: one that is not there is skipped.
  try {
    options.DisableCpuMemArena();
  } catch (const Ort::Exception&) {
  }
  if (request.use_gpu && cuda_available()) {
    try {
      options.AppendExecutionProvider_CUDA(OrtCUDAProviderOptions{});
    } catch (const Ort::Exception&) {
    }
  }

  std::ifstream in(model_file, std::ios::binary);
  if (!in) return fail("Failed to read model file: " + core::system_error_text(errno));
  std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});

  auto impl = std::make_unique<Impl>();
  try {
    impl->session = Ort::Session(ort_environment(), bytes.data(), bytes.size(), options);
    Ort::AllocatorWithDefaultOptions allocator;
    for (std::size_t i = 0; i < impl->session.GetOutputCount(); ++i) {
      impl->output_names.emplace_back(impl->session.GetOutputNameAllocated(i, allocator).get());
    }
  } catch (const Ort::Exception& error) {
    return fail("Failed to create session: " + error_text(error));
  }
  return std::unique_ptr<SenseVoiceSession>(new SenseVoiceSession(std::move(impl)));
}

Result<std::string> SenseVoiceSession::recognise(const FeatureMatrix& features, const LocalAsrRequest& request,
                                                 const TokenTable& tokens) {
  if (debug_onnx_enabled()) print_input_stats(features);
  const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  const std::array<std::int64_t, 3> speech_shape{1, static_cast<std::int64_t>(features.rows),
                                                 static_cast<std::int64_t>(kFeatureWidth)};
  const std::array<std::int64_t, 1> scalar_shape{1};
  std::array<std::int32_t, 3> scalars{static_cast<std::int32_t>(features.rows),
                                      sensevoice_language_id(request.language), kTextNormalisation};
  // The runtime reads the matrix in place and never writes it.
  auto* speech_data = const_cast<float*>(features.values.data());

  std::vector<Ort::Value> inputs;
  auto speech = make_tensor(memory, speech_data, features.values.size(), speech_shape,
                            "Failed to create features tensor: ");
  if (!speech) return std::unexpected(speech.error());
  inputs.push_back(std::move(*speech));
  constexpr std::array<const char*, 3> kScalarErrors{"Failed to create lengths tensor: ",
                                                     "Failed to create language tensor: ",
                                                     "Failed to create textnorm tensor: "};
  for (std::size_t i = 0; i < scalars.size(); ++i) {
    auto tensor = make_tensor(memory, &scalars[i], 1, scalar_shape, kScalarErrors[i]);
    if (!tensor) return std::unexpected(tensor.error());
    inputs.push_back(std::move(*tensor));
  }

  std::vector<const char*> output_names;
  for (const auto& name : impl_->output_names) output_names.push_back(name.c_str());
  std::vector<Ort::Value> outputs;
  try {
    outputs = impl_->session.Run(Ort::RunOptions{nullptr}, kInputNames.data(), inputs.data(), inputs.size(),
                                 output_names.data(), output_names.size());
  } catch (const Ort::Exception& error) {
    return fail("Failed to run inference: " + error_text(error));
  }
  return sensevoice_ctc_decode(first_output(outputs), request, tokens);
}

}  // namespace orvane::asr::local
