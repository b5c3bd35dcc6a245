#include "asr/local/model_preparation.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "asr/local/download_transport.h"
#include "asr/local/folder_removal.h"
#include "asr/local/log_target.h"
#include "asr/local/model_files.h"
#include "asr/local/sensevoice_session.h"
#include "core/runtime/blocking.h"
#include "core/system_error.h"
#include "log/log.h"

namespace orvane::asr::local {

namespace {
constexpr std::uint64_t kFreeSpaceNeeded = 1500000000;
constexpr auto kStaleTemporaryFolder = std::chrono::seconds(604800);
constexpr std::array<std::string_view, 1> kDownloadList{"model.onnx"};

std::uint64_t size_estimate(std::string_view file_name) {
  if (file_name.find("encoder") != std::string_view::npos) return 683671552;
  if (file_name.find("decoder") != std::string_view::npos) return 20971520;
  if (file_name.find("joint") != std::string_view::npos) return 20971520;
  if (file_name == "model.onnx") return 241172480;
  return 524288;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

boost::asio::awaitable<std::filesystem::path> report_model_ready(ModelManager& manager, const std::string& model_type,
                                                                 std::filesystem::path model_file) {
  co_await emit_model_download_status(manager, model_type, "completed", 100.0f, false, "模型已准备就绪", std::nullopt);
  co_return model_file;
}

void remove_stale_temporary_folder(const std::filesystem::path& folder) {
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(folder, error);
  if (error) return;
  const auto age = std::chrono::file_clock::now() - modified;
  if (age <= kStaleTemporaryFolder) return;
  log::warn(kLogTarget, "Temp directory {} not updated for 7 days, auto-cleaning", folder.string());
  std::filesystem::remove_all(folder, error);
}

// Every required file must exist and read to its end, and the model must
// load: a download whose length nobody knew (no size from the server, a body
// without one) is otherwise taken whatever it holds.
std::string integrity_error(const std::filesystem::path& model_folder, const std::string& model_type) {
  std::vector<char> block(1048576);
  for (std::string_view name : kModelFiles) {
    const std::filesystem::path path = model_folder / name;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return fmt::format("Missing required file: {}", name);
    std::ifstream in(path, std::ios::binary);
    if (!in) return fmt::format("Cannot open file {}: {}", name, core::system_error_text(errno));
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    }
    if (in.bad()) return fmt::format("Failed to read file {}: {}", name, core::system_error_text(errno));
  }
  LocalAsrRequest request = new_local_asr_request(std::nullopt, model_type);
  request.use_gpu = false;
  request.intra_threads = 1;
  const std::filesystem::path model_file = model_folder / "model.onnx";
  auto session = SenseVoiceSession::create(model_file, request);
  if (!session) {
    // Not kept for the next run, which would take it as already downloaded.
    std::error_code ignored;
    std::filesystem::remove(model_file, ignored);
    return fmt::format("Cannot load file model.onnx: {}", session.error());
  }
  return {};
}

boost::asio::awaitable<std::uint64_t> expected_size(ModelManager& manager, const std::string& url) {
  auto reply = co_await manager.download_settings.transport->head(url);
  if (reply && reply->status >= 200 && reply->status <= 299 && reply->content_length) {
    std::uint64_t value = 0;
    const std::string& text = *reply->content_length;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && !text.empty()) co_return value;
  }
  co_return 0;  // unknown
}

// Under the download lock: everything whose failure ends in "paused", "idle" or "error".
boost::asio::awaitable<DownloadResult<void>> download_into_temporary(ModelManager& manager,
                                                                     const std::string& model_type,
                                                                     const std::filesystem::path& temporary) {
  const ModelDownloadSettings& settings = manager.download_settings;
  if (settings.server.empty() || settings.signing_key.empty() || !settings.transport) {
    co_return std::unexpected(DownloadFailure::error("Model download is not configured in this build"));
  }
  if (const auto free = settings.free_space ? settings.free_space(manager.models_dir) : std::nullopt;
      free && *free < kFreeSpaceNeeded) {
    co_return std::unexpected(DownloadFailure::error(
        fmt::format("磁盘空间不足：需要至少 {:.1f} GB，请清理磁盘空间后重试",
                    static_cast<double>(kFreeSpaceNeeded) / 1073741824.0)));
  }
  remove_stale_temporary_folder(temporary);
  std::error_code error;
  if (!std::filesystem::exists(temporary, error)) {
    std::filesystem::create_directories(temporary, error);
    if (error) {
      co_return std::unexpected(
          DownloadFailure::error("Failed to create temp directory: " + core::system_error_text(error)));
    }
  }

  std::vector<DownloadJob> jobs;
  std::uint64_t total_bytes = 0;
  for (std::size_t index = 0; index < kDownloadList.size(); ++index) {
    DownloadJob job;
    job.model_type = model_type;
    job.folder = temporary;
    job.file_name = std::string(kDownloadList[index]);
    job.url = signed_model_url(manager.download_settings, "/" + job.file_name);
    job.file_index = index;
    job.file_count = kDownloadList.size();
    // An unknown size stays unknown for the download (so no complete file is
    // rejected for it); the estimate only scales the progress.
    job.expected_size = co_await expected_size(manager, job.url);
    total_bytes = saturating_add(total_bytes, job.expected_size != 0 ? job.expected_size : size_estimate(job.file_name));
    jobs.push_back(std::move(job));
  }
  if (total_bytes == 0) total_bytes = std::max<std::uint64_t>(1024 * kDownloadList.size(), 1024);
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const DownloadJob& a, const DownloadJob& b) { return a.expected_size < b.expected_size; });

  std::uint64_t bytes_done = 0;
  for (DownloadJob& job : jobs) {
    job.total_bytes = total_bytes;
    job.bytes_done = bytes_done;
    auto size = co_await download_model_file_resumable(manager, std::move(job));
    if (!size) co_return std::unexpected(size.error());
    bytes_done = saturating_add(bytes_done, *size);
  }

  if (model_type == kDefaultModelType) {
    auto write_bundled = [temporary] { write_bundled_model_files(temporary); };
    co_await core::runtime::spawn_blocking(std::move(write_bundled));
  }
  co_return DownloadResult<void>{};
}

// The checked download takes the old model folder's place.
boost::asio::awaitable<DownloadResult<void>> replace_model_folder(const std::filesystem::path& model_folder,
                                                                  const std::filesystem::path& temporary) {
  std::error_code error;
  if (std::filesystem::exists(model_folder, error)) {
    if (const std::error_code failed = co_await remove_folder(model_folder)) {
      co_return std::unexpected(
          DownloadFailure::error("Failed to clean old model directory: " + core::system_error_text(failed)));
    }
  }
  auto move = [temporary, model_folder] {
    std::error_code rename_error;
    std::filesystem::rename(temporary, model_folder, rename_error);
    return rename_error ? core::system_error_text(rename_error) : std::string();
  };
  if (auto failed = co_await core::runtime::spawn_blocking(std::move(move)); !failed.empty()) {
    co_return std::unexpected(DownloadFailure::error("Failed to move model directory: " + failed));
  }
  co_return DownloadResult<void>{};
}

}  // namespace

boost::asio::awaitable<DownloadResult<std::filesystem::path>> ensure_local_model(
    std::shared_ptr<ModelManager> manager, std::string model_type, std::optional<std::string>,
    std::optional<std::string>) {
  // A run forced in beside a running download must not swallow a pause or
  // cancel meant for that one: it resets the request only once it is alone.
  const bool alone = manager->download_lock.try_lock().has_value();
  if (alone) manager->set_control(DownloadControl::Run);
  co_await emit_model_download_status(*manager, model_type, "checking", 0.0f, true, "正在检查模型…", std::nullopt);
  if (auto ready = local_model_file_path(manager->models_dir, model_type)) {
    co_return co_await report_model_ready(*manager, model_type, *ready);
  }

  auto download_guard = co_await manager->download_lock.lock();
  if (!alone) manager->set_control(DownloadControl::Run);
  if (auto ready = local_model_file_path(manager->models_dir, model_type)) {
    co_return co_await report_model_ready(*manager, model_type, *ready);
  }

  const std::filesystem::path model_folder = manager->models_dir / model_type;
  const std::filesystem::path temporary = temporary_model_dir(manager->models_dir, model_type);
  auto placed = co_await download_into_temporary(*manager, model_type, temporary);
  if (!placed) {
    const DownloadFailure& failure = placed.error();
    const float progress = co_await download_progress(*manager->download_state);
    if (failure.interrupted == DownloadInterrupted::Paused) {
      co_await emit_model_download_status(*manager, model_type, "paused", progress, false, std::nullopt, std::nullopt);
    } else if (failure.interrupted == DownloadInterrupted::Cancelled) {
      (void)co_await remove_folder(temporary);
      co_await emit_model_download_status(*manager, model_type, "idle", 0.0f, false, std::nullopt, std::nullopt);
    } else {
      co_await emit_model_download_status(*manager, model_type, "error", progress, false,
                                          "模型下载失败: " + failure.message, failure.message);
    }
    co_return std::unexpected(failure);
  }

  // Checked before the old model goes: a download that cannot make a
  // complete model leaves the one that works in place.
  co_await emit_model_download_status(*manager, model_type, "verifying", 98.5f, true, "正在校验文件完整性…",
                                      std::nullopt);
  auto check = [temporary, model_type] { return integrity_error(temporary, model_type); };
  if (const std::string failed = co_await core::runtime::spawn_blocking(std::move(check)); !failed.empty()) {
    co_await emit_model_download_status(*manager, model_type, "error", 0.0f, false, "模型校验失败: " + failed, failed);
    co_return std::unexpected(DownloadFailure::error(failed));
  }
  if (auto replaced = co_await replace_model_folder(model_folder, temporary); !replaced) {
    const float progress = co_await download_progress(*manager->download_state);
    co_await emit_model_download_status(*manager, model_type, "error", progress, false,
                                        "模型下载失败: " + replaced.error().message, replaced.error().message);
    co_return std::unexpected(replaced.error());
  }
  co_return co_await report_model_ready(*manager, model_type, model_folder / "model.onnx");
}

}  // namespace orvane::asr::local
