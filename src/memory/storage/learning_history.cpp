/*
 * Keeps a history of learning writes as one JSON record per line, in a separate file for each
 * target. Appending, reading and moving all find that file through the same path function, so a
 * title leads them to the same place. Appending and moving make the folders private before they
 * write there. When a note's title changes, its history file is renamed, or joined to the one the
 * new title already has.
 */
#include "memory/storage/learning_history.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <tuple>

#include "core/append_line.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "core/time_format.h"
#include "json/record.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/storage/note_naming.h"

namespace orvane::json {

// Ties the record's members to their names in the stored lines; a changed name no longer matches
// lines already on disk.
template <>
struct RecordTraits<memory::LearningHistoryRecord> {
  using R = memory::LearningHistoryRecord;
  static constexpr std::string_view name = "LearningHistoryRecord";
  static constexpr auto fields = std::tuple{
      field("at", &R::at),
      field("summary", &R::summary),
      field("episode_id", &R::episode_id),
  };
};

// Must come after the traits above, which the codec is built from.
template struct RecordCodec<memory::LearningHistoryRecord>;
}  // namespace orvane::json

namespace orvane::memory {

namespace fs = std::filesystem;

namespace learning_history {

// The history's folders owner-only, as the Total Recall store's: its lines
// are learned from screen text. Folders made by older versions are narrowed too.
std::error_code make_private_folders(const fs::path& config_dir, const fs::path& folder) {
  const fs::path root = config_dir / "memory" / ".learning";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return error;
  // Climbs from the given folder to ".learning" and narrows both ends and what lies between: for a
  // note "knowledge", then ".learning". The folder must be ".learning" or lie below it, because
  // the climb is meant to stop there and "memory" itself keeps its permissions.
  for (fs::path at = folder;; at = at.parent_path()) {
    fs::permissions(at, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error || at == root || !at.has_parent_path() || at.parent_path() == at) return error;
  }
}

}  // namespace learning_history

fs::path learning_history_path(const fs::path& config_dir, const LearningHistoryTarget& target) {
  const fs::path root = config_dir / "memory" / ".learning";
  if (std::holds_alternative<LearningHistoryMe>(target)) return root / "me.jsonl";
  if (std::holds_alternative<LearningHistoryDictionary>(target)) return root / "dictionary.jsonl";
  // The title goes through the note file naming, so titles that give the same file stem share one
  // history.
  return root / "knowledge" / (note_file_stem_from_title(std::get<LearningHistoryKnowledge>(target).title) + ".jsonl");
}

Result<LearningHistoryRecord> append_learning_history(const fs::path& config_dir, const LearningHistoryTarget& target,
                                                      std::string_view summary, std::string_view episode_id) {
  LearningHistoryRecord record;
  record.summary = core::trimmed(summary);
  // Both texts are tested after trimming and before any folder is made, so a refused record leaves
  // the disk as it was.
  if (record.summary.empty()) return fail("写入历史摘要不能为空");
  record.episode_id = core::trimmed(episode_id);
  if (record.episode_id.empty()) return fail("写入历史 episode_id 不能为空");
  record.at = core::format_rfc3339(std::chrono::system_clock::now(), core::SecondsFormat::seconds, true);
  const fs::path path = learning_history_path(config_dir, target);
  if (const std::error_code error = learning_history::make_private_folders(config_dir, path.parent_path()))
    return fail("创建写入历史目录失败: " + core::system_error_text(error));
  // A torn last line is ended first, so that it does not swallow this one.
  if (auto appended = core::append_whole_line(path, json::write_compact(record) + "\n"); !appended)
    return fail("写入历史文件失败: " + appended.error());
  return record;
}

Result<std::vector<LearningHistoryRecord>> read_learning_history(const fs::path& config_dir,
                                                                 const LearningHistoryTarget& target) {
  const fs::path path = learning_history_path(config_dir, target);
  std::error_code error;
  // A target without a history file gives an empty list, not an error.
  if (!fs::exists(path, error)) return std::vector<LearningHistoryRecord>{};
  auto bytes = core::read_file_bytes(path);
  if (!bytes) return fail("读取写入历史失败: " + core::system_error_text(bytes.error()));
  std::vector<LearningHistoryRecord> records;
  std::string_view text = *bytes;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = core::trim_white_space(text.substr(0, end));
    // Without a final line break the rest of the text is the last line, and taking all of it ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    auto record = json::read_text<LearningHistoryRecord>(line);
    if (!record) {
      // One damaged line costs just that record; the others are still returned.
      log::warn(kStorageLog, "[Memory] Skipped malformed learning history record");
      continue;
    }
    records.push_back(std::move(*record));
  }
  // Lines are appended at the end, so the reversed list starts with the last one written. File
  // order decides, not the time in the record.
  return std::vector<LearningHistoryRecord>(records.rbegin(), records.rend());
}

std::string learning_history_json_text(const std::vector<LearningHistoryRecord>& records) {
  return json::write_compact(records);
}

Result<void> move_knowledge_learning_history(const fs::path& config_dir, std::string_view old_title,
                                             std::string_view new_title) {
  const fs::path old_file = learning_history_path(config_dir, LearningHistoryKnowledge{std::string(old_title)});
  const fs::path new_file = learning_history_path(config_dir, LearningHistoryKnowledge{std::string(new_title)});
  std::error_code error;
  // A note that has no history yet has nothing to move, which counts as success.
  if (!fs::exists(old_file, error)) return {};
  // Titles that differ only where the file name does not (or in letter case on
  // a file system that ignores it) share one history: it already stands where it belongs.
  if (same_file_path(old_file, new_file)) return {};
  if ((error = learning_history::make_private_folders(config_dir, new_file.parent_path())))
    return fail("创建写入历史目录失败: " + core::system_error_text(error));
  // With no history under the new title a rename is enough; otherwise the old lines are added
  // after those already there.
  if (!fs::exists(new_file, error)) {
    if (fs::rename(old_file, new_file, error); error) return fail("迁移写入历史失败: " + core::system_error_text(error));
    return {};
  }
  auto old_text = core::read_file_bytes(old_file);
  if (!old_text) return fail("读取旧写入历史失败: " + core::system_error_text(old_text.error()));
  std::ofstream out(new_file, std::ios::binary | std::ios::app);
  if (!out) return fail("打开写入历史文件失败: " + core::system_error_text(errno));
  if (!core::trim_white_space(*old_text).empty()) {
    // Ends a last line that may lack its line break, so the first old record does not run into it.
    // If the break was there, this leaves an empty line, which reading skips.
    if (fs::file_size(new_file, error) > 0) out << '\n';
    out << core::trim_white_space_end(*old_text) << '\n';
    out.flush();
    if (!out) return fail("写入历史文件失败: " + core::system_error_text(errno));
  }
  out.close();
  // The old file goes last, after the flush has succeeded, so a failed write leaves its records in
  // place.
  if (fs::remove(old_file, error); error) return fail("删除旧写入历史失败: " + core::system_error_text(error));
  return {};
}

}  // namespace orvane::memory
