#include "asr/local/model_commands.h"

#include <system_error>

#include "asr/local/folder_removal.h"
#include "asr/local/local_stream.h"
#include "asr/local/log_target.h"
#include "asr/local/model_files.h"
#include "asr/local/model_preparation.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "platform/opener.h"

namespace orvane::asr::local {

namespace {

boost::asio::awaitable<void> set_idle(ModelManager& manager, const std::string& model_type) {
  co_await emit_model_download_status(manager, model_type, "idle", 0.0f, false, std::nullopt, std::nullopt);
}

}  // namespace

Result<std::string> checked_model_type(const std::optional<std::string>& model_type) {
  const std::string type = model_type.value_or(kDefaultModelType);
  if (type != kDefaultModelType) return fail("Unknown model type: " + core::debug_quoted(type));
  return type;
}

boost::asio::awaitable<Result<nlohmann::ordered_json>> check_model_status(LocalModelState& state,
                                                                         std::optional<std::string> model_type) {
  auto type = checked_model_type(model_type);
  if (!type) co_return std::unexpected(type.error());
  const ModelStatus status = co_await local_model_status(*state.manager, *type);
  co_return model_status_json(status);
}

boost::asio::awaitable<nlohmann::ordered_json> check_language_model_status(LocalModelState& state, std::string) {
  const ModelStatus status = co_await local_model_status(*state.manager, std::nullopt);
  co_return model_status_json(status);
}

boost::asio::awaitable<nlohmann::ordered_json> get_model_download_state(DownloadStateCell& download_state) {
  const ModelDownloadState state = co_await copy_download_state(download_state);
  co_return download_state_json(state);
}

boost::asio::awaitable<Result<bool>> recheck_model_files(LocalModelState& state, std::optional<std::string> model_type) {
  auto type = checked_model_type(model_type);
  if (!type) co_return std::unexpected(type.error());
  ModelManager& manager = *state.manager;
  auto complete = [models_dir = manager.models_dir, type = *type] {
    const std::filesystem::path folder = models_dir / type;
    if (all_files_exist_in_dir(folder, kModelFiles)) return true;
    complete_model_folder(models_dir, type);
    return all_files_exist_in_dir(folder, kModelFiles);
  };
  if (!co_await core::runtime::spawn_blocking(std::move(complete))) co_return false;
  // A running download keeps its own state, so pause and cancel still reach it.
  const bool running = co_await download_in_progress(*manager.download_state);
  if (!running) {
    co_await emit_model_download_status(manager, *type, "completed", 100.0f, false, "模型已就绪", std::nullopt);
  }
  (void)co_await remove_folder(manager.models_dir / (".tmp_" + *type));
  co_return true;
}

boost::asio::awaitable<Result<void>> start_model_download(LocalModelState& state,
                                                          std::optional<std::string> model_type,
                                                          std::optional<bool> force,
                                                          std::optional<std::string> language,
                                                          std::optional<std::string> source) {
  auto type = checked_model_type(model_type);
  if (!type) co_return std::unexpected(type.error());
  ModelManager& manager = *state.manager;
  {
    auto guard = co_await manager.download_state->mutex.lock();
    ModelDownloadState& record = manager.download_state->state;
    if (record.in_progress && force != true) co_return fail("模型下载已在进行中");
    record.in_progress = true;
    record.model_type = *type;
    record.stage = "pending";
    record.progress = 0.0f;
    record.message = "正在准备下载…";
    record.last_error.reset();
  }
  send_model_event(manager, "model-download-status",
                   download_status_payload(*type, "pending", 0.0f, true, "正在准备下载…", std::nullopt));
  core::runtime::Runtime::current()->spawn(
      model_download_task(state.manager, *type, std::move(language), std::move(source)));
  co_return Result<void>{};
}

boost::asio::awaitable<void> model_download_task(std::shared_ptr<ModelManager> manager, std::string model_type,
                                                 std::optional<std::string> language,
                                                 std::optional<std::string> source) {
  auto outcome = co_await ensure_local_model(manager, model_type, std::move(language), std::move(source));
  if (outcome) {
    send_model_event(*manager, "model-download-completed", {{"modelType", model_type}});
    co_return;
  }
  if (outcome.error().interrupted) co_return;
  const std::string& error = outcome.error().message;
  const float progress = co_await download_progress(*manager->download_state);
  send_model_event(*manager, "model-download-status",
                   download_status_payload(model_type, "error", progress, false, "模型下载失败: " + error, error));
}

boost::asio::awaitable<void> pause_model_download(LocalModelState& state) {
  ModelManager& manager = *state.manager;
  const bool running = co_await download_in_progress(*manager.download_state);
  if (running) manager.set_control(DownloadControl::Pause);
}

boost::asio::awaitable<Result<void>> cancel_model_download(LocalModelState& state,
                                                           std::optional<std::string> model_type) {
  auto type = checked_model_type(model_type);
  if (!type) co_return std::unexpected(type.error());
  ModelManager& manager = *state.manager;
  const bool running = co_await download_in_progress(*manager.download_state);
  if (running) {
    manager.set_control(DownloadControl::Cancel);
    co_return Result<void>{};
  }
  (void)co_await remove_folder(temporary_model_dir(manager.models_dir, *type));
  co_await set_idle(manager, *type);
  co_return Result<void>{};
}

boost::asio::awaitable<Result<void>> delete_model(LocalModelState& state, std::optional<std::string> model_type) {
  auto type = checked_model_type(model_type);
  if (!type) co_return std::unexpected(type.error());
  ModelManager& manager = *state.manager;
  const bool running = co_await download_in_progress(*manager.download_state);
  if (running) co_return fail("下载进行中，请先暂停或取消下载");
  (void)co_await remove_folder(temporary_model_dir(manager.models_dir, *type));
  if (const std::error_code error = co_await remove_folder(manager.models_dir / *type)) {
    log::warn(kLogTarget, "[ModelManager] Failed to delete model dir: {}", core::system_error_text(error));
    co_return fail("删除模型失败，请检查文件是否被占用后重试");
  }
  co_await set_idle(manager, *type);
  co_await unload_model_caches(state);
  co_return Result<void>{};
}

Result<void> open_model_directory(const ModelManager& manager, platform::Opener& opener,
                                  std::optional<std::string> model_type) {
  std::filesystem::path folder = manager.models_dir;
  if (model_type) {
    auto type = checked_model_type(model_type);
    if (!type) return std::unexpected(type.error());
    folder /= *type;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail("Failed to create model directory: " + core::system_error_text(error));
  if (auto opened = opener.open_path(folder); !opened) return fail("Failed to open directory: " + opened.error());
  return {};
}

std::string get_model_directory(const std::optional<std::string>& model_type) {
  return model_directory_for_type(model_type);
}

nlohmann::ordered_json get_model_for_language(const std::string& language) { return model_id_for_language(language); }

boost::asio::awaitable<void> unload_models(LocalModelState& state) {
  log::info(kLogTarget, "[UnloadModels] Unloading all model caches...");
  co_await unload_model_caches(state);
}

}  // namespace orvane::asr::local
