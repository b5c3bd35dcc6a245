#include "total_recall/learning/learning_paths.h"

#include "core/digest.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall::learning {

namespace fs = std::filesystem;

namespace learning_paths {

constexpr std::size_t kMaxSlugChars = 60;

bool kept_in_slug(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

fs::path agent_dir(const fs::path& config_dir) { return total_recall_root(config_dir) / "agent"; }

fs::path file_in(const fs::path& config_dir, std::string_view folder, std::string_view stem, std::string_view ext) {
  std::string name(stem);
  name += ext;
  return agent_dir(config_dir) / folder / name;
}

}  // namespace learning_paths

std::string total_recall_file_stem(std::string_view key) {
  // Every character outside the kept set, a multi-byte one included, becomes one "-".
  std::string slug;
  slug.reserve(key.size());
  for (std::size_t i = 0; i < key.size();) {
    const auto byte = static_cast<unsigned char>(key[i]);
    std::size_t length = 1;
    if (byte >= 0xF0) {
      length = 4;
    } else if (byte >= 0xE0) {
      length = 3;
    } else if (byte >= 0xC0) {
      length = 2;
    }
    slug += learning_paths::kept_in_slug(key[i]) ? key[i] : '-';
    i += length;
  }
  const std::size_t first = slug.find_first_not_of('-');
  slug = first == std::string::npos ? std::string() : slug.substr(first, slug.find_last_not_of('-') - first + 1);
  if (slug.empty()) slug = "episode";
  if (slug.size() > learning_paths::kMaxSlugChars) slug.resize(learning_paths::kMaxSlugChars);
  return slug + "-" + core::sha256_hex(key).substr(0, 8);
}

fs::path learning_runs_dir(const fs::path& config_dir) { return learning_paths::agent_dir(config_dir) / "runs"; }

fs::path learning_candidates_dir(const fs::path& config_dir) {
  return learning_paths::agent_dir(config_dir) / "candidates";
}

fs::path learning_summaries_dir(const fs::path& config_dir) {
  return learning_paths::agent_dir(config_dir) / "summaries";
}

fs::path learning_intents_dir(const fs::path& config_dir) { return learning_paths::agent_dir(config_dir) / "intents"; }

fs::path total_recall_run_path(const fs::path& config_dir, std::string_view stem) {
  return learning_paths::file_in(config_dir, "runs", stem, ".json");
}

fs::path total_recall_summary_path(const fs::path& config_dir, std::string_view stem) {
  return learning_paths::file_in(config_dir, "summaries", stem, ".md");
}

fs::path total_recall_candidates_path(const fs::path& config_dir, std::string_view stem) {
  return learning_paths::file_in(config_dir, "candidates", stem, ".json");
}

std::string learning_summary_uri(std::string_view stem) {
  return "recall://summary/" + std::string(stem) + ".md";
}

}  // namespace orvane::total_recall::learning
