#pragma once
// Where the local model lives and when it counts as usable: the models
// folder, one folder per model type, and its three files ("model.onnx"
// downloaded; "tokens.json" and "config.yaml" written from built-in copies).
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "asr/local/local_asr_request.h"
#include "asr/local/model_manager.h"

namespace orvane::asr::local {

inline constexpr std::array<std::string_view, 3> kModelFiles{"model.onnx", "tokens.json", "config.yaml"};

// "models" in the configuration directory; "./Orvane/models" when that is unknown.
std::filesystem::path models_root_dir();

// Every named file exists (links followed) and is not empty.
bool all_files_exist_in_dir(const std::filesystem::path& folder, std::span<const std::string_view> names);

// "model.onnx" of the model folder when the model is complete.
std::optional<std::filesystem::path> local_model_file_path(const std::filesystem::path& models_dir,
                                                           const std::string& model_type);

// The small files the program carries. The vocabulary must be the one of the
// downloaded network; the build embeds it from a file it is given.
struct BundledModelFiles {
  std::optional<std::string_view> tokens_json;  // none when this build carries no vocabulary
  std::string_view config_yaml;
};
const BundledModelFiles& bundled_model_files();

// Writes the built-in files that are missing (an existing file is left alone,
// whatever its size); failures are logged, never returned.
void write_bundled_model_files(const std::filesystem::path& model_folder,
                               const BundledModelFiles& files = bundled_model_files());

// Creates the model's folder and, for the default model, writes the built-in
// files that are missing. Blocks on file I/O: tasks run it on the blocking pool.
void complete_model_folder(const std::filesystem::path& models_dir, const std::string& model_type);

// The status check behind the model page (folder and small files created when missing).
boost::asio::awaitable<ModelStatus> local_model_status(ModelManager& manager, std::optional<std::string> model_type);

// Bodies of get_model_directory and get_model_for_language.
std::string model_directory_for_type(const std::optional<std::string>& model_type);
nlohmann::ordered_json model_id_for_language(const std::string& language);

// A path as text, ill-formed sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace orvane::asr::local
