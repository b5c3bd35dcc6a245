/*
 * Goes through the stored run records once, and rewrites as failed those whose status still says
 * they are running. Each record is read, parsed, changed in memory and written back under its own
 * file stem, so trouble with one does not stop the others.
 */
#include "total_recall/learning/startup_recovery.h"

#include "log/log.h"
#include "total_recall/learning/learning_file_io.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall/learning/learning_steps.h"
#include "total_recall/learning/log_target.h"

namespace orvane::total_recall::learning {

Result<std::size_t> recover_interrupted_learning_runs(const std::filesystem::path& config_dir) {
  auto entries = list_json_files(learning_runs_dir(config_dir));
  if (!entries) return fail("Failed to read Total Recall runs dir: " + entries.error());
  // The listing can succeed and still hold no list; that means nothing to close, not an error.
  if (!*entries) return std::size_t{0};
  std::size_t closed = 0;
  for (const JsonEntry& entry : **entries) {
    if (!entry.stem) continue;  // it could not be written back under its own name
    auto text = read_learning_text(entry.path, {});
    // Unreadable or unparsable records are passed over without a log line and stay as they are.
    if (!text || !*text) continue;
    auto run = parse_learning_run(**text);
    if (!run || (run->status != "learning" && run->status != "in_progress")) continue;
    // A run without stats gets default ones, so the steps can still be built.
    const TotalRecallLearningInputStats stats = run->input_stats.value_or(TotalRecallLearningInputStats{});
    run->status = "failed";
    run->steps = vision_memory_learning_steps({.frames_total = stats.frames_total,
                                               .frames_used = stats.frames_used,
                                               .submitted_images = stats.frames_used,
                                               .vision_status = "failed",
                                               .artifacts_status = "pending",
                                               .failure_text = "上次进程未正常退出，请重新触发学习"});
    // A failed write is logged and left out of the count.
    if (auto written = write_learning_run(config_dir, *entry.stem, *run); !written) {
      log::warn(kLogTarget, "[TotalRecall] Startup cleanup of stale learning run failed stem={}: {}", *entry.stem,
                written.error());
      continue;
    }
    ++closed;
  }
  if (closed > 0) log::info(kLogTarget, "[TotalRecall] Cleaned up {} stale learning runs at startup", closed);
  return closed;
}

}  // namespace orvane::total_recall::learning
