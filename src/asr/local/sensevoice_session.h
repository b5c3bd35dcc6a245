#pragma once
// One ONNX Runtime session of the SenseVoice model: created from the model
// file with the recogniser's fixed settings, run on one feature matrix at a
// time (callers serialise runs through the session's handle), and its first
// output decoded into text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "asr/local/features.h"
#include "asr/local/local_asr_request.h"
#include "asr/local/token_table.h"
#include "core/result.h"

namespace orvane::asr::local {

// "zh" and its variants 3, "en" 4, "yue" 7, "ja" 11, "ko" 12, "nospeech" 13;
// anything else (or none) 0, automatic detection. Exact, case-sensitive.
std::int32_t sensevoice_language_id(const std::optional<std::string>& language);

class SenseVoiceSession {
 public:
  ~SenseVoiceSession();
  SenseVoiceSession(const SenseVoiceSession&) = delete;
  SenseVoiceSession& operator=(const SenseVoiceSession&) = delete;

  // Graph optimisation all, 1 inter-op thread, `intra_threads` (default 4)
  // intra-op threads, CPU without memory arena, CUDA too when asked for and
  // available. The model file is read whole and released after creation.
  static Result<std::unique_ptr<SenseVoiceSession>> create(const std::filesystem::path& model_file,
                                                           const LocalAsrRequest& request);

  // Builds the inputs (speech, speech_lengths, language, textnorm 14), runs
  // the model and decodes its first output.
  Result<std::string> recognise(const FeatureMatrix& features, const LocalAsrRequest& request,
                                const TokenTable& tokens);

 private:
  struct Impl;
  explicit SenseVoiceSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::asr::local
