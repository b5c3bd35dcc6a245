#pragma once
// Where learning keeps the files of a key: memory/.total-recall/agent under
// the configuration directory, each file named by the key's stem. Pure; creates nothing.
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::total_recall::learning {

// An ASCII slug of the key (1 to 60 of A-Z a-z 0-9 - _, "episode" when
// nothing is left), "-" and the first 8 hex digits of the key's SHA-256.
// Keys that differ only in characters the slug drops still get their own stem.
std::string total_recall_file_stem(std::string_view key);

std::filesystem::path learning_runs_dir(const std::filesystem::path& config_dir);
std::filesystem::path learning_candidates_dir(const std::filesystem::path& config_dir);
std::filesystem::path learning_summaries_dir(const std::filesystem::path& config_dir);
// The memory writes under way (learning_intents.h).
std::filesystem::path learning_intents_dir(const std::filesystem::path& config_dir);

std::filesystem::path total_recall_run_path(const std::filesystem::path& config_dir, std::string_view stem);
std::filesystem::path total_recall_summary_path(const std::filesystem::path& config_dir, std::string_view stem);
std::filesystem::path total_recall_candidates_path(const std::filesystem::path& config_dir, std::string_view stem);

// "recall://summary/" + stem + ".md".
std::string learning_summary_uri(std::string_view stem);

}  // namespace orvane::total_recall::learning
