#include "total_recall/learning/learning_summary.h"

#include "core/text.h"
#include "total_recall/learning/learning_file_io.h"
#include "total_recall/learning/learning_paths.h"

namespace orvane::total_recall::learning {

namespace learning_summary {

// Only the backslash and the double quote are escaped, in that order.
std::string quoted(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace learning_summary

Result<std::string> write_learning_summary(const std::filesystem::path& config_dir, std::string_view key,
                                           std::string_view run_id, std::string_view summary) {
  const std::string_view body = core::trim_white_space(summary);
  if (body.empty()) return fail("summary 不能为空");
  const std::string stem = total_recall_file_stem(key);
  std::string file = "---\nepisode_id: " + learning_summary::quoted(key) + "\nrun_id: " +
                     learning_summary::quoted(run_id) + "\n---\n\n";
  file += body;
  file += '\n';
  auto written = write_learning_file(total_recall_summary_path(config_dir, stem), file,
                                     "Failed to create Total Recall summary dir: ",
                                     "Failed to write Total Recall summary: ");
  if (!written) return fail(std::move(written.error()));
  return learning_summary_uri(stem);
}

Result<std::optional<std::string>> read_learning_summary(const std::filesystem::path& path) {
  auto text = read_learning_text(path, "Failed to read Total Recall summary: ");
  if (!text || !*text) return text;
  std::string_view body = **text;
  if (body.size() > 2 && body.starts_with("---")) {
    // The front matter is never parsed: its closing line only marks where the body starts.
    const std::size_t close = body.find("\n---", 3);
    if (close != std::string_view::npos) body.remove_prefix(close + 4);
  }
  return std::optional<std::string>(core::trimmed(body));
}

}  // namespace orvane::total_recall::learning
