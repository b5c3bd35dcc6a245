#pragma once
// The model manager: the models folder, the one shared download state, the
// lock that keeps two downloads apart and the pause/cancel byte; and
// LocalModelState, which the application state holds for the local recogniser.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "core/runtime/async_mutex.h"
#include "state/model_download_cell.h"

namespace orvane::core {
class Clock;
class EventBus;
}

namespace orvane::asr::local {

class SenseVoiceSession;
class TokenTable;

enum class DownloadControl : std::uint8_t { Run = 0, Pause = 1, Cancel = 2 };

// The one download state of the process, under its lock; the application
// state holds it beside the manager.
using ModelDownloadState = state::ModelDownloadState;
using DownloadStateCell = state::ModelDownloadCell;

struct ModelStatus {
  bool downloaded = false;
  std::uint64_t size_bytes = 0;
  std::optional<std::string> path;
  std::optional<float> download_progress;
  std::optional<float> partial_progress;
};

class DownloadTransport;

// Retry pacing and the minimum speed of a download.
struct DownloadTuning {
  std::chrono::milliseconds retry_step{1200};  // wait before attempt n+1: n steps
  std::chrono::seconds speed_window{30};
  std::uint64_t min_bytes_per_second = 10240;
};

// Where the model comes from. The server and the signing key are settings of
// the build (never in the source); the free-space query is the platform's.
struct ModelDownloadSettings {
  std::string server;       // scheme and host, e.g. "https://models.example"
  std::string signing_key;  // never logged
  // Bytes free to the user on the volume of a folder; none when unknown.
  std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> free_space;
  std::shared_ptr<DownloadTransport> transport;  // null: this build cannot download
  const core::Clock* clock = nullptr;            // for the signature's expiry; null: the system clock
  DownloadTuning tuning;
};

ModelDownloadSettings build_download_settings();

struct ModelManager {
  std::filesystem::path models_dir;
  std::shared_ptr<DownloadStateCell> download_state;
  core::runtime::AsyncMutex download_lock;
  std::atomic<std::uint8_t> download_control{static_cast<std::uint8_t>(DownloadControl::Run)};
  ModelDownloadSettings download_settings = build_download_settings();

  // Stands in for the process-wide application handle: events are sent
  // through it once set-up has attached it, and skipped before. The hub
  // outlives every task (it belongs to the application handle).
  void attach_event_bus(core::EventBus* bus) { bus_.store(bus); }
  core::EventBus* event_bus() const { return bus_.load(); }

  DownloadControl control() const { return static_cast<DownloadControl>(download_control.load()); }
  void set_control(DownloadControl value) { download_control.exchange(static_cast<std::uint8_t>(value)); }

 private:
  std::atomic<core::EventBus*> bus_{nullptr};
};

// One ONNX Runtime session, its runs serialised by its own mutex.
struct SessionHandle {
  core::runtime::AsyncMutex run_lock;
  std::unique_ptr<SenseVoiceSession> session;
  SessionHandle();
  ~SessionHandle();
};

struct SessionCache {
  core::runtime::AsyncMutex lock;
  std::unordered_map<std::string, std::shared_ptr<SessionHandle>> sessions;
};

struct TokenTableCache {
  core::runtime::AsyncMutex lock;
  std::unordered_map<std::string, std::shared_ptr<const TokenTable>> tables;
};

struct LocalModelState {
  std::shared_ptr<ModelManager> manager;
  std::shared_ptr<SessionCache> session_cache = std::make_shared<SessionCache>();
  std::shared_ptr<TokenTableCache> token_table_cache = std::make_shared<TokenTableCache>();
};

// Builds the manager (models folder created, a failure ignored) and empty caches.
std::shared_ptr<LocalModelState> model_manager_new(std::shared_ptr<DownloadStateCell> download_state);
std::shared_ptr<LocalModelState> model_manager_new(std::shared_ptr<DownloadStateCell> download_state,
                                                   std::filesystem::path models_dir);

// Writes every field (progress clamped to 0..100) and sends
// "model-download-status" with the unclamped progress.
boost::asio::awaitable<void> emit_model_download_status(ModelManager& manager, std::string model_type,
                                                        std::string stage, float progress, bool in_progress,
                                                        std::optional<std::string> message,
                                                        std::optional<std::string> error);

boost::asio::awaitable<ModelDownloadState> copy_download_state(DownloadStateCell& cell);
// Single fields, read under the lock.
boost::asio::awaitable<bool> download_in_progress(DownloadStateCell& cell);
boost::asio::awaitable<float> download_progress(DownloadStateCell& cell);

// "<models>/<type>.downloading": the temporary folder of a download.
std::filesystem::path temporary_model_dir(const std::filesystem::path& models_dir, const std::string& model_type);

// Percent of an interrupted download found on disk (1..99); none when no bytes.
std::optional<float> partial_download_progress(const std::filesystem::path& models_dir, const std::string& model_type);

// The JSON forms: the state as get_model_download_state answers it, the event
// payload, and the model status.
nlohmann::ordered_json download_state_json(const ModelDownloadState& state);
nlohmann::json download_status_payload(const std::string& model_type, const std::string& stage, float progress,
                                       bool in_progress, const std::optional<std::string>& message,
                                       const std::optional<std::string>& error);
nlohmann::ordered_json model_status_json(const ModelStatus& status);

// Sends one event through the manager's event hub, when attached; failures ignored.
void send_model_event(const ModelManager& manager, std::string_view event_name, const nlohmann::json& payload);

}  // namespace orvane::asr::local
