#pragma once
// Removing output history: one record's folder (roll-back after a failed
// record write, or deletion with the record), everything (clearing the
// history), and the generated-image folder. Folders are removed only when
// they are real directories; links are never followed. Callers hold the
// history store lock.
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace orvane::history {

Result<void> roll_back_output_history(const std::filesystem::path& config_dir, std::string_view record_id);
Result<void> delete_output_history(const std::filesystem::path& config_dir, std::string_view record_id);
Result<void> clear_output_history(const std::filesystem::path& config_dir);
Result<void> clear_generated_image_dir(const std::filesystem::path& config_dir);

}  // namespace orvane::history
