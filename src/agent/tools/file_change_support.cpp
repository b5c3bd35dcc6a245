#include "agent/tools/file_change_support.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "agent/paths/agent_paths.h"
#include "agent/records/log_target.h"
#include "config/store/data_folder_files.h"
#include "core/config_dir.h"
#include "core/events.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::agent {

std::optional<std::string> data_folder_store_refusal(const std::filesystem::path& host_path,
                                                     const std::filesystem::path& data_dir, const StoreFileRefusals& texts) {
  if (is_transcription_store_path(host_path, data_dir)) return std::string(texts.transcriptions);
  if (is_config_store_path(host_path, data_dir)) return std::string(texts.config);
  const auto below = below_data_folder(host_path, data_dir);
  if (!below || config::data_folder_owner(*below) == config::DataFolderOwner::none) return std::nullopt;
  return fmt::format(fmt::runtime(texts.other), below->generic_string());
}

std::optional<std::string> unattended_host_change_refusal(const std::filesystem::path& host_path,
                                                          const ToolContext& context) {
  if (context.approval_store || is_user_document_path(host_path, context.data_dir, core::home_dir())) return std::nullopt;
  return fmt::format(
      "Host change blocked: without the user's approval, files are changed only among the user's own documents under "
      "the home folder, never in hidden files or folders, the app's data folder or outside the home folder: {}. Tell "
      "the user to make this change, or to do it in Assistant Chat.",
      host_path.string());
}

void announce_change(const ToolContext& context, std::string_view event) {
  if (context.events == nullptr) return;
  if (auto sent = core::emit_event_json(*context.events, event, nlohmann::json::object()); !sent) {
    log::warn(kLogTarget, "[Agent] Failed to emit {}: {}", event, sent.error());
  }
}

std::string memory_document_id(const std::filesystem::path& memory_file, const std::filesystem::path& data_dir) {
  const auto below = strip_root_ignore_case(memory_file, data_dir / "memory");
  const std::filesystem::path rest = below ? *below : memory_file.filename();
  return "memory/" + rest.generic_string();
}

bool has_markdown_extension(std::string_view file_name) {
  return file_name.size() >= 3 && core::ascii_lower(file_name.substr(file_name.size() - 3)) == ".md";
}

}  // namespace orvane::agent
