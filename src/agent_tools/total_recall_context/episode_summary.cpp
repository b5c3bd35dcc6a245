#include "agent_tools/total_recall_context/episode_summary.h"

#include <string_view>
#include <system_error>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "json/read_write.h"
#include "total_recall/learning/learning_paths.h"

namespace orvane::agent {

namespace episode_summary {

constexpr std::string_view kSummaryScheme = "recall://summary/";

// The file name the URI names, without ".md"; none when it names nothing readable.
std::optional<std::string_view> summary_name(std::string_view uri) {
  if (!uri.starts_with(kSummaryScheme)) return std::nullopt;
  std::string_view name = uri.substr(kSummaryScheme.size());
  if (name.ends_with(".md")) name.remove_suffix(3);
  if (name.empty()) return std::nullopt;
  if (name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos) {
    return std::nullopt;
  }
  return name;
}

// The text after a front-matter block that opens with "---" and closes with "\n---".
std::string_view without_front_matter(std::string_view text) {
  if (!text.starts_with("---")) return text;
  const std::size_t closing = text.find("\n---", 3);
  return closing == std::string_view::npos ? text : text.substr(closing + 4);
}

}  // namespace episode_summary

Result<std::optional<std::string>> load_episode_summary(const std::filesystem::path& config_dir,
                                                        const std::optional<std::string>& summary_uri) {
  using Summary = std::optional<std::string>;
  if (!summary_uri) return Summary{};
  const auto name = episode_summary::summary_name(*summary_uri);
  if (!name) return Summary{};
  const auto path = total_recall::learning::learning_summaries_dir(config_dir) / (std::string(*name) + ".md");
  std::error_code unreadable;
  if (!std::filesystem::exists(path, unreadable)) return Summary{};
  auto bytes = core::read_file_bytes(path);
  if (!bytes) return fail("Failed to read summary: " + core::system_error_text(bytes.error()));
  if (!json::is_valid_utf8(*bytes)) return fail("Failed to read summary: stream did not contain valid UTF-8");
  return Summary(core::trimmed(episode_summary::without_front_matter(*bytes)));
}

}  // namespace orvane::agent
