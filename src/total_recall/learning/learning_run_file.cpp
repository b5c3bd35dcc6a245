/*
 * Moves one run record between memory and its JSON file. Writing masks a private copy and passes
 * the path, the text and both error prefixes to write_learning_file; reading loads the text and
 * hands it to parse_learning_run, which callers holding text of their own can use directly. A read
 * has three outcomes: an error, an empty optional for no file, or the record.
 */
#include "total_recall/learning/learning_run_file.h"

#include "total_recall/learning/learning_file_io.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_records_json.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning {

Result<void> write_learning_run(const std::filesystem::path& config_dir, std::string_view stem,
                                const StoredLearningRun& run) {
  // A step's detail may quote what a tool refused or read: the record keeps it masked.
  StoredLearningRun kept = run;
  // Masking works on the copy, so the caller's run keeps its own text; a step without a detail
  // stays without one.
  for (TotalRecallLearningStep& step : kept.steps) {
    step.title = masked_secret_values(step.title).text;
    if (step.detail) step.detail = masked_secret_values(*step.detail).text;
  }
  // The pretty writer cannot fail on a record, so there is no serialising step to report.
  return write_learning_file(total_recall_run_path(config_dir, stem), json::write_pretty(kept),
                             "Failed to create Total Recall learning run dir: ",
                             "Failed to write Total Recall learning run: ");
}

Result<std::optional<StoredLearningRun>> read_learning_run(const std::filesystem::path& config_dir,
                                                           std::string_view stem) {
  auto text = read_learning_text(total_recall_run_path(config_dir, stem), "Failed to read Total Recall learning run: ");
  if (!text) return fail(std::move(text.error()));
  // An empty inner optional means no file: that is a success, and it must return before `**text`
  // is read.
  if (!*text) return std::optional<StoredLearningRun>{};
  auto run = parse_learning_run(**text);
  if (!run) return fail("Failed to parse Total Recall learning run: " + run.error());
  return std::optional<StoredLearningRun>(std::move(*run));
}

Result<StoredLearningRun> parse_learning_run(std::string_view text) { return json::read_text<StoredLearningRun>(text); }

Result<LegacyLearningRun> parse_legacy_learning_run(std::string_view text) {
  return json::read_text<LegacyLearningRun>(text);
}

}  // namespace orvane::total_recall::learning
