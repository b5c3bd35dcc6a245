#pragma once
// Bodies of the local speech model commands and the provider queries.
#include <optional>
#include <string>
#include <vector>

#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

// The model a command is about; absent means the default model.
struct ModelTypeArgs {
  std::optional<std::string> model_type;
  static constexpr auto fields() { return std::tuple{arg_field("modelType", &ModelTypeArgs::model_type)}; }
};
struct ModelDownloadArgs {
  std::optional<std::string> model_type;
  std::optional<bool> force;
  std::optional<std::string> language;
  std::optional<std::string> source;
  static constexpr auto fields() {
    return std::tuple{arg_field("modelType", &ModelDownloadArgs::model_type),
                      arg_field("force", &ModelDownloadArgs::force),
                      arg_field("language", &ModelDownloadArgs::language),
                      arg_field("source", &ModelDownloadArgs::source)};
  }
};
struct LanguageArgs {
  std::string language;
  static constexpr auto fields() { return std::tuple{arg_field("language", &LanguageArgs::language)}; }
};
// Absent: the configuration's language.
struct OptionalLanguageArgs {
  std::optional<std::string> language;
  static constexpr auto fields() { return std::tuple{arg_field("language", &OptionalLanguageArgs::language)}; }
};

boundary::Shape model_status_shape();
using ModelStatus = Shaped<model_status_shape>;
boundary::Shape model_download_state_shape();
using ModelDownloadState = Shaped<model_download_state_shape>;
boundary::Shape language_model_shape();
using LanguageModel = Shaped<language_model_shape>;

Task<Answer<ModelStatus>> check_model_status(CommandCall call, ModelTypeArgs args);
Task<Answer<ModelStatus>> check_language_model_status(CommandCall call, LanguageArgs args);
Task<Answer<ModelDownloadState>> get_model_download_state(CommandCall call);
Task<bool> recheck_model_files(CommandCall call, ModelTypeArgs args);
Task<void> start_model_download(CommandCall call, ModelDownloadArgs args);
Task<void> pause_model_download(CommandCall call);
Task<void> cancel_model_download(CommandCall call, ModelTypeArgs args);
Task<void> delete_model(CommandCall call, ModelTypeArgs args);
Task<void> open_model_directory(CommandCall call, ModelTypeArgs args);
Task<void> unload_models(CommandCall call);
Task<void> warmup_model(CommandCall call, OptionalLanguageArgs args);

Result<std::string> get_model_directory(CommandCall& call, const ModelTypeArgs& args);
Result<Answer<LanguageModel>> get_model_for_language(CommandCall& call, const LanguageArgs& args);
Result<std::vector<std::string>> get_available_recognition_languages(CommandCall& call);
Result<std::vector<std::string>> get_available_asr_providers(CommandCall& call);
Result<std::vector<std::string>> get_available_ai_providers(CommandCall& call);

}  // namespace orvane::app::ipc
