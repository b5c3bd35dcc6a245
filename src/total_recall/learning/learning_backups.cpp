#include "total_recall/learning/learning_backups.h"

#include <chrono>

#include "core/atomic_file.h"

namespace orvane::total_recall::learning {

std::filesystem::path learning_backups_dir(const std::filesystem::path& config_dir, std::string_view kind) {
  return config_dir / "memory" / ".learning" / "backups" / kind;
}

std::string learning_backup_uri(std::string_view kind, const std::filesystem::path& backup) {
  return "memory://.learning/backups/" + std::string(kind) + "/" + backup.filename().string();
}

std::uint64_t learning_unix_ms_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

Result<std::filesystem::path> write_learning_backup(const std::filesystem::path& dir, std::string_view text,
                                                    const std::function<std::string(std::uint64_t)>& name_for) {
  for (std::uint64_t ms = learning_unix_ms_now();; ++ms) {
    const std::filesystem::path path = dir / name_for(ms);
    auto staged = core::stage_file(path, text);
    if (!staged) return fail(staged.error().system_text);
    auto committed = std::move(*staged).commit_no_replace();
    if (!committed) return fail(committed.error().system_text);
    if (*committed == core::CreateOutcome::created) return path;
  }
}

}  // namespace orvane::total_recall::learning
