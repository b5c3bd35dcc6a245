#include "asr/local/model_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "asr/local/model_files.h"
#include "asr/local/sensevoice_session.h"
#include "core/events.h"

namespace orvane::asr::local {
namespace {

constexpr double kAssumedDownloadBytes = 241172480.0;  // 230 MiB, the whole model

// The double whose shortest text is the float's own ("12.3", not 12.300000190734863).
double shortest_double(float value) { return std::stod(fmt::format("{}", value)); }

}  // namespace

SessionHandle::SessionHandle() = default;
SessionHandle::~SessionHandle() = default;

std::shared_ptr<LocalModelState> model_manager_new(std::shared_ptr<DownloadStateCell> download_state) {
  return model_manager_new(std::move(download_state), models_root_dir());
}

std::shared_ptr<LocalModelState> model_manager_new(std::shared_ptr<DownloadStateCell> download_state,
                                                   std::filesystem::path models_dir) {
  auto manager = std::make_shared<ModelManager>();
  manager->models_dir = std::move(models_dir);
  std::error_code ignored;  // later file operations report a missing folder
  std::filesystem::create_directories(manager->models_dir, ignored);
  manager->download_state = std::move(download_state);
  auto state = std::make_shared<LocalModelState>();
  state->manager = std::move(manager);
  return state;
}

void send_model_event(const ModelManager& manager, std::string_view event_name, const nlohmann::json& payload) {
  if (core::EventBus* bus = manager.event_bus()) (void)core::emit_event_json(*bus, event_name, payload);
}

boost::asio::awaitable<void> emit_model_download_status(ModelManager& manager, std::string model_type,
                                                        std::string stage, float progress, bool in_progress,
                                                        std::optional<std::string> message,
                                                        std::optional<std::string> error) {
  {
    auto guard = co_await manager.download_state->mutex.lock();
    ModelDownloadState& state = manager.download_state->state;
    state.in_progress = in_progress;
    state.model_type = model_type;
    state.stage = stage;
    state.progress = std::min(std::max(0.0f, progress), 100.0f);
    state.message = message;
    state.last_error = error;
  }
  send_model_event(manager, "model-download-status",
                   download_status_payload(model_type, stage, progress, in_progress, message, error));
}

boost::asio::awaitable<ModelDownloadState> copy_download_state(DownloadStateCell& cell) {
  auto guard = co_await cell.mutex.lock();
  co_return cell.state;
}

boost::asio::awaitable<bool> download_in_progress(DownloadStateCell& cell) {
  auto guard = co_await cell.mutex.lock();
  co_return cell.state.in_progress;
}

boost::asio::awaitable<float> download_progress(DownloadStateCell& cell) {
  auto guard = co_await cell.mutex.lock();
  co_return cell.state.progress;
}

std::filesystem::path temporary_model_dir(const std::filesystem::path& models_dir, const std::string& model_type) {
  std::filesystem::path folder = models_dir / model_type;
  return folder.replace_extension("downloading");
}

std::optional<float> partial_download_progress(const std::filesystem::path& models_dir, const std::string& model_type) {
  std::error_code error;
  std::filesystem::directory_iterator entries(temporary_model_dir(models_dir, model_type), error);
  if (error) return std::nullopt;
  std::uint64_t total = 0;
  for (const auto& entry : entries) {
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    const std::uint64_t size = entry.file_size(error);
    if (error) continue;
    total = size > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                       : total + size;
  }
  if (total == 0) return std::nullopt;
  const float percent = static_cast<float>(total) / static_cast<float>(kAssumedDownloadBytes) * 100.0f;
  return std::min(std::max(percent, 1.0f), 99.0f);
}

nlohmann::ordered_json download_state_json(const ModelDownloadState& state) {
  nlohmann::ordered_json out;
  out["in_progress"] = state.in_progress;
  out["model_type"] = state.model_type ? nlohmann::ordered_json(*state.model_type) : nlohmann::ordered_json();
  out["stage"] = state.stage;
  out["progress"] = shortest_double(state.progress);
  if (state.message) out["message"] = *state.message;
  if (state.last_error) out["last_error"] = *state.last_error;
  return out;
}

nlohmann::json download_status_payload(const std::string& model_type, const std::string& stage, float progress,
                                       bool in_progress, const std::optional<std::string>& message,
                                       const std::optional<std::string>& error) {
  auto optional_text = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json();
  };
  return {{"modelType", model_type},
          {"stage", stage},
          {"progress", std::isfinite(progress) ? nlohmann::json(static_cast<double>(progress)) : nlohmann::json()},
          {"message", optional_text(message)},
          {"inProgress", in_progress},
          {"error", optional_text(error)}};
}

nlohmann::ordered_json model_status_json(const ModelStatus& status) {
  auto optional_float = [](const std::optional<float>& value) {
    return value ? nlohmann::ordered_json(shortest_double(*value)) : nlohmann::ordered_json();
  };
  nlohmann::ordered_json out;
  out["downloaded"] = status.downloaded;
  out["size_bytes"] = status.size_bytes;
  out["path"] = status.path ? nlohmann::ordered_json(*status.path) : nlohmann::ordered_json();
  out["download_progress"] = optional_float(status.download_progress);
  if (status.partial_progress) out["partial_progress"] = shortest_double(*status.partial_progress);
  return out;
}

}  // namespace orvane::asr::local
