#pragma once
// The request that opens a local recognition stream; copied whole into every
// stream it opens.
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::asr::local {

inline constexpr const char* kDefaultModelType = "sensevoice-small";

struct LocalAsrRequest {
  std::string provider;                      // carried, not read
  std::optional<std::string> mode;           // carried, not read
  std::optional<std::string> language;       // turned into the model's language id
  std::optional<std::string> model;          // model folder and cache key; absent: "sensevoice-small"
  std::optional<std::uint32_t> intra_threads;
  std::uint32_t input_rate = 48000;          // Hz of the samples given to send_audio
  bool use_gpu = false;
  std::optional<bool> keep_emotion_tags;
  std::optional<bool> keep_event_tags;
};

// The request of every local caller: provider "local", mode "local-onnx",
// 4 intra-op threads, 48 kHz input, GPU asked for (used when available).
LocalAsrRequest new_local_asr_request(std::optional<std::string> language, std::string model_id);

// `request.model`, or "sensevoice-small" when absent.
std::string model_id_of(const LocalAsrRequest& request);

}  // namespace orvane::asr::local
