#pragma once
// The model page's commands: status, download with pause and cancel,
// recheck, delete and open. Each takes its decoded arguments and answers a
// JSON value or the message of its refusal.
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "asr/local/model_manager.h"
#include "core/result.h"

namespace orvane::platform {
class Opener;
}

namespace orvane::asr::local {

// The model types this build knows; any other `modelType` is refused, so no
// argument can name a folder outside the models folder.
Result<std::string> checked_model_type(const std::optional<std::string>& model_type);

boost::asio::awaitable<Result<nlohmann::ordered_json>> check_model_status(LocalModelState& state,
                                                                         std::optional<std::string> model_type);
boost::asio::awaitable<nlohmann::ordered_json> check_language_model_status(LocalModelState& state,
                                                                          std::string language);
boost::asio::awaitable<nlohmann::ordered_json> get_model_download_state(DownloadStateCell& download_state);
boost::asio::awaitable<Result<bool>> recheck_model_files(LocalModelState& state, std::optional<std::string> model_type);
// Starts the download task on the current runtime and returns at once.
boost::asio::awaitable<Result<void>> start_model_download(LocalModelState& state,
                                                          std::optional<std::string> model_type,
                                                          std::optional<bool> force,
                                                          std::optional<std::string> language,
                                                          std::optional<std::string> source);
boost::asio::awaitable<void> pause_model_download(LocalModelState& state);
boost::asio::awaitable<Result<void>> cancel_model_download(LocalModelState& state,
                                                           std::optional<std::string> model_type);
boost::asio::awaitable<Result<void>> delete_model(LocalModelState& state, std::optional<std::string> model_type);
// Blocks (creates the folder, starts the file manager): a task runs it on the blocking pool.
Result<void> open_model_directory(const ModelManager& manager, platform::Opener& opener,
                                  std::optional<std::string> model_type);
std::string get_model_directory(const std::optional<std::string>& model_type);
nlohmann::ordered_json get_model_for_language(const std::string& language);
boost::asio::awaitable<void> unload_models(LocalModelState& state);

// The detached task of start_model_download: runs the preparation and reports its end.
boost::asio::awaitable<void> model_download_task(std::shared_ptr<ModelManager> manager, std::string model_type,
                                                 std::optional<std::string> language,
                                                 std::optional<std::string> source);

}  // namespace orvane::asr::local
