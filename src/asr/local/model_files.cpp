#include "asr/local/model_files.h"

#include "asr/local/log_target.h"
#include "core/atomic_file.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::local {

namespace {

void write_bundled(const std::filesystem::path& folder, std::string_view name,
                   const std::optional<std::string_view>& content) {
  std::error_code error;
  const std::filesystem::path target = folder / name;
  if (std::filesystem::exists(target, error)) return;  // present, whatever its content
  if (!content) {
    log::warn(kLogTarget, "[ModelManager] Failed to write bundled {}: not included in this build", name);
    return;
  }
  if (auto written = core::write_file_atomically(target, *content); !written) {
    log::warn(kLogTarget, "[ModelManager] Failed to write bundled {}: {}", name, written.error());
  }
}

std::optional<float> progress_of_running_download(const ModelDownloadState& state, const std::string& model_type) {
  if (state.in_progress && state.model_type == model_type) return state.progress;
  return std::nullopt;
}

// The file part of the status; blocks on file I/O.
ModelStatus model_files_status(const std::filesystem::path& models_dir, const std::string& model_type) {
  ModelStatus status;
  if (const auto model_file = local_model_file_path(models_dir, model_type)) {
    std::error_code error;
    const auto size = std::filesystem::file_size(*model_file, error);
    status.downloaded = true;
    status.size_bytes = error ? 0 : size;
    status.path = path_text(*model_file);
    return status;
  }
  complete_model_folder(models_dir, model_type);
  status.partial_progress = partial_download_progress(models_dir, model_type);
  return status;
}

}  // namespace

std::filesystem::path models_root_dir() {
  auto config_dir = core::app_config_dir();
  return (config_dir ? *config_dir : std::filesystem::path(".") / core::kConfigDirName) / "models";
}

bool all_files_exist_in_dir(const std::filesystem::path& folder, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    std::error_code error;
    const auto size = std::filesystem::file_size(folder / name, error);
    if (error || size == 0) return false;
  }
  return true;
}

std::optional<std::filesystem::path> local_model_file_path(const std::filesystem::path& models_dir,
                                                           const std::string& model_type) {
  const std::filesystem::path folder = models_dir / model_type;
  if (!all_files_exist_in_dir(folder, kModelFiles)) return std::nullopt;
  return folder / "model.onnx";
}

void write_bundled_model_files(const std::filesystem::path& model_folder, const BundledModelFiles& files) {
  write_bundled(model_folder, "tokens.json", files.tokens_json);
  write_bundled(model_folder, "config.yaml", files.config_yaml);
}

void complete_model_folder(const std::filesystem::path& models_dir, const std::string& model_type) {
  const std::filesystem::path folder = models_dir / model_type;
  std::error_code ignored;  // a missing folder shows in the file checks that follow
  std::filesystem::create_directories(folder, ignored);
  if (model_type == kDefaultModelType) write_bundled_model_files(folder);
}

boost::asio::awaitable<ModelStatus> local_model_status(ModelManager& manager, std::optional<std::string> model_type) {
  const std::string type = model_type.value_or(kDefaultModelType);
  auto inspect = [models_dir = manager.models_dir, type] { return model_files_status(models_dir, type); };
  ModelStatus status = co_await core::runtime::spawn_blocking(std::move(inspect));
  const ModelDownloadState state = co_await copy_download_state(*manager.download_state);
  status.download_progress = progress_of_running_download(state, type);
  co_return status;
}

std::string model_directory_for_type(const std::optional<std::string>& model_type) {
  return path_text(models_root_dir() / model_type.value_or(kDefaultModelType));
}

nlohmann::ordered_json model_id_for_language(const std::string&) {
  nlohmann::ordered_json out;
  out["dir_name"] = kDefaultModelType;
  out["model_type"] = "sensevoice";
  return out;
}

std::string path_text(const std::filesystem::path& path) {
  std::string text;
  for (char32_t c : core::decode_chars(path.native())) core::append_utf8(text, c);
  return text;
}

}  // namespace orvane::asr::local
