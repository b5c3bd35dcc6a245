#include "total_recall/learning/learning_intents.h"

#include <algorithm>

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "json/read_write.h"
#include "json/record.h"
#include "log/log.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_document.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/dictionary_learning.h"
#include "memory/storage/learning_backups.h"
#include "total_recall/learning/learning_file_io.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_records_json.h"
#include "total_recall/learning/log_target.h"
#include "total_recall/learning/memory_write_outcomes.h"
#include "total_recall/store_write.h"

namespace orvane::json {
template <>
struct RecordTraits<total_recall::learning::LearningWriteIntent> {
  using T = total_recall::learning::LearningWriteIntent;
  static constexpr std::string_view name = "LearningWriteIntent";
  static constexpr auto fields =
      std::tuple{field("kind", &T::kind), field("memory_path", &T::memory_path), field("marks", &T::marks),
                 field("stem", &T::stem), field("candidates", &T::candidates)};
};
}  // namespace orvane::json

namespace orvane::total_recall::learning {

namespace fs = std::filesystem;

namespace learning_intents {

// The memory file's text as the marks are looked for in it: the dictionary's
// rule keys, or the note's body.
std::optional<std::vector<std::string>> dictionary_keys(const fs::path& path) {
  auto document = memory::read_memory_file(path, memory::MemoryType::dictionary);
  if (!document) return std::nullopt;
  auto rules = parse_dictionary_entries(document->content, /*strict=*/false);
  if (!rules) return std::nullopt;
  const auto keys = collect_entry_keys(*rules);
  return std::vector<std::string>(keys.begin(), keys.end());
}

}  // namespace learning_intents

void PendingLearningWrite::drop() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove(path_, ignored);
  path_.clear();
}

Result<PendingLearningWrite> record_learning_write_intent(const fs::path& config_dir,
                                                          const LearningWriteIntent& intent) {
  const fs::path dir = learning_intents_dir(config_dir);
  if (const std::error_code error = create_store_dirs(dir))
    return fail("Failed to create Total Recall intents dir: " + core::system_error_text(error));
  auto written = memory::write_learning_backup(dir, json::write_compact(intent), [&](std::uint64_t ms) {
    return intent.stem + "." + std::to_string(ms) + ".json";
  });
  if (!written) return fail("Failed to record the learning write: " + written.error());
  return PendingLearningWrite(*written);
}

bool learning_write_landed(const fs::path& config_dir, const LearningWriteIntent& intent) {
  const fs::path path = config_dir / intent.memory_path;
  if (!memory::path_exists(path)) return false;
  if (intent.kind == "dictionary") {
    const auto keys = learning_intents::dictionary_keys(path);
    return keys && std::ranges::all_of(intent.marks, [&](const std::string& mark) {
             return std::ranges::find(*keys, mark) != keys->end();
           });
  }
  auto text = memory::read_text_file(path);
  if (!text) return false;
  const std::string body = memory::parse_note_frontmatter(*text).body;
  return std::ranges::all_of(intent.marks,
                             [&](const std::string& mark) { return body.find(mark) != std::string::npos; });
}

Result<std::size_t> settle_learning_write_intents(const fs::path& config_dir) {
  const fs::path dir = learning_intents_dir(config_dir);
  auto entries = list_json_files(dir);
  if (!entries) return fail("Failed to read Total Recall intents dir: " + entries.error());
  if (!*entries) return std::size_t{0};
  std::size_t recorded = 0;
  for (const JsonEntry& entry : **entries) {
    PendingLearningWrite pending(entry.path);
    auto text = read_learning_text(entry.path, {});
    auto intent = text && *text ? json::read_text<LearningWriteIntent>(**text) : fail(std::string("unreadable"));
    if (!intent) {
      log::warn(kLogTarget, "[TotalRecall] Dropped an unreadable learning write intent: {}", intent.error());
      pending.drop();
      continue;
    }
    if (!learning_write_landed(config_dir, *intent)) {
      pending.drop();
      continue;
    }
    if (auto saved = save_learning_candidates(config_dir, intent->stem, intent->candidates); !saved) {
      // Kept for the next start rather than lost.
      log::warn(kLogTarget, "[TotalRecall] Failed to record a learning write at startup: {}", saved.error());
      continue;
    }
    for (const TotalRecallLearningCandidate& candidate : intent->candidates)
      record_learning_write_history_once(config_dir, candidate);
    pending.drop();
    ++recorded;
  }
  core::remove_stale_temp_files(dir);
  if (recorded > 0) log::info(kLogTarget, "[TotalRecall] Recorded {} learning writes left unrecorded", recorded);
  return recorded;
}

}  // namespace orvane::total_recall::learning
