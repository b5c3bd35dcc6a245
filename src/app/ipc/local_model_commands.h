#pragma once
// Bodies of the local speech model commands and the provider queries.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask check_model_status(CommandCall call);
platform::CommandTask check_language_model_status(CommandCall call);
platform::CommandTask get_model_download_state(CommandCall call);
platform::CommandTask recheck_model_files(CommandCall call);
platform::CommandTask start_model_download(CommandCall call);
platform::CommandTask pause_model_download(CommandCall call);
platform::CommandTask cancel_model_download(CommandCall call);
platform::CommandTask delete_model(CommandCall call);
platform::CommandTask open_model_directory(CommandCall call);
platform::CommandTask unload_models(CommandCall call);
platform::CommandTask warmup_model(CommandCall call);

Result<nlohmann::json> get_model_directory(CommandCall& call);
Result<nlohmann::json> get_model_for_language(CommandCall& call);
Result<nlohmann::json> get_available_recognition_languages(CommandCall& call);
Result<nlohmann::json> get_available_asr_providers(CommandCall& call);
Result<nlohmann::json> get_available_ai_providers(CommandCall& call);

}  // namespace orvane::app::ipc
