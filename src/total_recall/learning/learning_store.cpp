/*
 * Answers questions about stored runs and removes a segment's files, going from key to file stem
 * to path each time. The two lookups treat a run file that is absent, unreadable or unparsable as
 * no data, so one bad file cannot spoil a total. Deletion is best effort as well: it returns
 * nothing, and a failed removal is logged before the next file is tried.
 */
#include "total_recall/learning/learning_store.h"

#include <system_error>

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "log/log.h"
#include "total_recall/learning/learning_file_io.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall/learning/log_target.h"
#include "total_recall/saturating.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

std::optional<std::string> learning::stored_learning_run_status(const fs::path& config_dir, std::string_view key) {
  auto run = read_learning_run(config_dir, total_recall_file_stem(key));
  if (!run || !*run) return std::nullopt;
  return std::move((*run)->status);
}

// Files that cannot be read or parsed add nothing; zeros without a runs folder.
Result<LearningTokenTotals> sum_learning_run_usage(const fs::path& config_dir) {
  // Failing to list the folder is the one error reported; an empty optional leaves the totals at
  // zero.
  auto entries = learning::list_json_files(learning::learning_runs_dir(config_dir));
  if (!entries) return fail(std::move(entries.error()));
  LearningTokenTotals totals;
  if (!*entries) return totals;
  for (const learning::JsonEntry& entry : **entries) {
    // The error prefix is empty because the message is dropped: a file that fails to load is
    // skipped.
    auto text = learning::read_learning_text(entry.path, {});
    if (!text || !*text) continue;
    auto run = learning::parse_learning_run(**text);
    if (!run || !run->usage) continue;
    // Each counter is added on its own and saturates, so a huge stored value cannot wrap a total
    // round to a small one.
    totals.input_tokens = saturating_add(totals.input_tokens, run->usage->input_tokens);
    totals.output_tokens = saturating_add(totals.output_tokens, run->usage->output_tokens);
    totals.total_tokens = saturating_add(totals.total_tokens, run->usage->total_tokens);
  }
  return totals;
}

void delete_session_learning_file(const fs::path& config_dir, std::string_view segment_id) {
  const std::string stem = learning::total_recall_file_stem(segment_id);
  // A segment owns up to three files under one stem: run, summary and candidates.
  for (const fs::path& path : {learning::total_recall_run_path(config_dir, stem),
                               learning::total_recall_summary_path(config_dir, stem),
                               learning::total_recall_candidates_path(config_dir, stem)}) {
    // Staged copies a crash left of the segment's files go with them.
    if (fs::is_directory(path.parent_path())) core::remove_stale_temp_files(path.parent_path(), stem);
    // The status is taken of the entry itself, not of a link's target, so a link whose target is
    // gone can still be removed. A path whose status fails is skipped without a log line.
    std::error_code error;
    (void)fs::symlink_status(path, error);
    if (error) continue;
    // False without an error means the file had already gone, which is no failure.
    if (!fs::remove(path, error) && error) {
      log::warn(learning::kLogTarget, "[TotalRecall] Failed to delete session learning file path={}: {}",
                path.string(), core::system_error_text(error));
    }
  }
}

}  // namespace orvane::total_recall
