/*
 * Writes and reads a key's episode summary, a Markdown file with the key and run id quoted in
 * front matter. A new summary is trimmed, measured, masked and checked for remaining content
 * before the file is touched, so a refusal leaves the earlier file as it was. Reading cuts off the
 * front matter and trims the rest; read_episode_summary also takes the run id from it, undoing the
 * escapes that `quoted` put in.
 */
#include "total_recall/learning/learning_summary.h"

#include "core/text.h"
#include "total_recall/learning/sensitive_text.h"
#include "total_recall/learning/learning_file_io.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/store_paths.h"

namespace orvane::total_recall::learning {

namespace learning_summary {

// Only the backslash and the double quote are escaped, in that order.
std::string quoted(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    // The value a"b\c comes out as "a\"b\\c", which front_matter_value turns back into a"b\c.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string summary_body(std::string_view body) {
  if (body.size() > 2 && body.starts_with("---")) {
    // The front matter's closing line only marks where the body starts.
    const std::size_t close = body.find("\n---", 3);
    // Skips the newline and three dashes that were found. The search began at index 3, the newline
    // ending the opening line, so an empty front matter closes at once. Without a closing line the
    // whole text counts as body.
    if (close != std::string_view::npos) body.remove_prefix(close + 4);
  }
  return core::trimmed(body);
}

// The value of `key: "..."` in the front matter, unescaped.
std::string front_matter_value(std::string_view text, std::string_view key) {
  if (!text.starts_with("---\n")) return {};
  const std::size_t close = text.find("\n---", 3);
  std::string_view block = text.substr(0, close == std::string_view::npos ? text.size() : close);
  // The leading newline ties the key to the start of a line, so it is not found inside another
  // value. The block still holds the newline after the opening dashes, so the first key matches
  // too.
  const std::string prefix = "\n" + std::string(key) + ": \"";
  const std::size_t at = block.find(prefix);
  if (at == std::string_view::npos) return {};
  std::string value;
  for (std::size_t i = at + prefix.size(); i < block.size() && block[i] != '\n'; ++i) {
    // Only an unescaped quote ends the value; if the line or block ends first, the result is empty
    // rather than a cut-off value.
    if (block[i] == '"') return value;
    // Drops the backslash and takes the next character as it is, so an escaped quote does not end
    // the value.
    if (block[i] == '\\' && i + 1 < block.size()) ++i;
    value += block[i];
  }
  return {};
}

}  // namespace learning_summary

Result<WrittenSummary> write_learning_summary(const std::filesystem::path& config_dir, std::string_view key,
                                              std::string_view run_id, std::string_view summary) {
  const std::string_view body = core::trim_white_space(summary);
  if (body.empty()) return fail("summary 不能为空");
  // Counts characters, not bytes, so Chinese text gets the full limit. The length is measured
  // after trimming and before masking.
  if (core::count_chars(body) > kLongestLearningSummary)
    return fail("summary 超过 " + std::to_string(kLongestLearningSummary) + " 字，请缩短后重写");
  // The refusal quotes nothing: tool errors reach the log.
  const MaskedText masked = masked_secret_values(body);
  if (holds_nothing_but_marks(masked.text)) return fail(std::string(kSecretSummaryRefusal));
  const std::string stem = total_recall_file_stem(key);
  // The front matter holds the key itself, while the file name and the returned address use its
  // stem.
  std::string file = "---\nepisode_id: " + learning_summary::quoted(key) + "\nrun_id: " +
                     learning_summary::quoted(run_id) + "\n---\n\n";
  file += masked.text;
  file += '\n';
  auto written = write_learning_file(total_recall_summary_path(config_dir, stem), file,
                                     "Failed to create Total Recall summary dir: ",
                                     "Failed to write Total Recall summary: ");
  if (!written) return fail(std::move(written.error()));
  return WrittenSummary{.uri = learning_summary_uri(stem), .masked = masked.masked};
}

Result<std::optional<std::string>> read_learning_summary(const std::filesystem::path& path) {
  auto text = read_learning_text(path, "Failed to read Total Recall summary: ");
  // An error and an absent file both go back unchanged; the body is extracted only from text that
  // was read.
  if (!text || !*text) return text;
  return std::optional<std::string>(learning_summary::summary_body(**text));
}

Result<std::optional<EpisodeSummary>> read_episode_summary(const std::filesystem::path& config_dir,
                                                           std::string_view stem) {
  const std::filesystem::path path = total_recall_summary_path(config_dir, stem);
  // Checked before the read, so nothing is loaded from a path that leads out of the summaries
  // folder.
  if (!resolves_within(path, learning_summaries_dir(config_dir)))
    return fail("Failed to read Total Recall summary: " + std::string(kInvalidTotalRecallPath));
  auto text = read_learning_text(path, "Failed to read Total Recall summary: ");
  if (!text) return fail(std::move(text.error()));
  if (!*text) return std::optional<EpisodeSummary>{};
  return std::optional<EpisodeSummary>(EpisodeSummary{learning_summary::summary_body(**text),
                                                      learning_summary::front_matter_value(**text, "run_id")});
}

}  // namespace orvane::total_recall::learning
