#pragma once
// Bodies of the local speech model commands and the provider queries.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

boost::asio::awaitable<Result<nlohmann::json>> check_model_status(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> check_language_model_status(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_model_download_state(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> recheck_model_files(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> start_model_download(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> pause_model_download(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> cancel_model_download(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> delete_model(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> open_model_directory(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> unload_models(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> warmup_model(CommandCall call);

Result<nlohmann::json> get_model_directory(CommandCall& call);
Result<nlohmann::json> get_model_for_language(CommandCall& call);
Result<nlohmann::json> get_available_recognition_languages(CommandCall& call);
Result<nlohmann::json> get_available_asr_providers(CommandCall& call);
Result<nlohmann::json> get_available_ai_providers(CommandCall& call);

}  // namespace orvane::app::ipc
