#pragma once
// A memory change the learning agent proposed, with its vetting outcome, and
// the top-level object of a key's candidates file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::total_recall::learning {

struct TotalRecallLearningCandidate {
  std::string type{};  // "dictionary" or "knowledge_note"
  std::optional<std::string> subject{};
  std::optional<std::string> claim{};
  std::optional<std::string> normalized_value{};
  std::vector<std::string> evidence_ids{};  // Total Recall event ids
  std::optional<std::string> episode_id{};
  std::optional<std::string> source_role{};
  std::optional<float> confidence{};
  std::optional<std::string> risk{};
  std::optional<std::string> reason{};
  std::string status{};  // empty before vetting, "applied", "superseded", "reinforcing", rejections
  std::optional<std::string> target_document{};
  std::optional<std::string> new_content{};
  std::optional<std::string> title{};
  std::optional<std::string> section_title{};
  std::optional<std::string> description{};
  std::optional<std::string> backup_path{};
  std::optional<std::uint64_t> content_chars{};  // of a refused candidate, whose content is not kept
  bool operator==(const TotalRecallLearningCandidate&) const = default;
};

struct CandidateDraft {
  std::vector<TotalRecallLearningCandidate> candidates{};  // in the order they were appended
  bool operator==(const CandidateDraft&) const = default;
};

}  // namespace orvane::total_recall::learning
