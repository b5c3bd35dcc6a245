#pragma once
// Where the output history of voice-assistant records lives:
//   history_outputs/<record id>/manifest.json + asset files
//   history_outputs/.staging/<uuid>/           outputs being staged
//   tmp/codex-generated-images/                images the Codex bridge left
#include <filesystem>
#include <string_view>

#include "config/store/data_folder_files.h"
#include "core/result.h"

namespace orvane::history {

inline constexpr std::string_view kOutputHistoryDir = config::kHistoryOutputsDir;
inline constexpr std::string_view kStagingDir = ".staging";
inline constexpr std::string_view kManifestFile = "manifest.json";

std::filesystem::path output_history_root(const std::filesystem::path& config_dir);
std::filesystem::path generated_image_dir(const std::filesystem::path& config_dir);
// "Invalid record id" unless the id passes the path-id rule.
Result<std::filesystem::path> output_history_record_dir(const std::filesystem::path& config_dir,
                                                        std::string_view record_id);

}  // namespace orvane::history
