#include "total_recall/learning/candidate_bounds.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/text.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning {

namespace candidate_bounds {

bool longer_than(const std::optional<std::string>& text, std::size_t limit) {
  return text && core::count_chars(*text) > limit;
}

void keep_bounded(std::optional<std::string>& text, std::size_t limit) {
  if (text && core::count_chars(*text) > limit) text = core::truncate_chars(*text, limit);
}

void mask(std::optional<std::string>& text) {
  if (text) text = masked_secret_values(*text).text;
}

}  // namespace candidate_bounds

bool exceeds_candidate_bounds(const TotalRecallLearningCandidate& candidate) {
  using candidate_bounds::longer_than;
  return candidate.evidence_ids.size() > kMostEvidenceIds ||
         std::ranges::any_of(candidate.evidence_ids,
                             [](const std::string& id) { return core::count_chars(id) > kLongestEvidenceId; }) ||
         longer_than(candidate.reason, kLongestReason) || longer_than(candidate.claim, kLongestReason) ||
         longer_than(candidate.risk, kLongestRisk) || longer_than(candidate.target_document, kLongestName) ||
         longer_than(candidate.title, kLongestName);
}

void bound_kept_fields(TotalRecallLearningCandidate& candidate) {
  using candidate_bounds::keep_bounded;
  std::vector<std::string>& ids = candidate.evidence_ids;
  if (ids.size() > kMostEvidenceIds) ids.resize(kMostEvidenceIds);
  for (std::string& id : ids) id = core::truncate_chars(id, kLongestEvidenceId);
  std::erase_if(ids, [](const std::string& id) { return holds_secret_value(id); });
  keep_bounded(candidate.risk, kLongestRisk);
  keep_bounded(candidate.target_document, kLongestName);
  keep_bounded(candidate.title, kLongestName);
}

void mask_kept_fields(TotalRecallLearningCandidate& candidate) {
  using C = TotalRecallLearningCandidate;
  for (auto field : {&C::subject, &C::claim, &C::normalized_value, &C::reason, &C::risk, &C::target_document,
                     &C::new_content, &C::title, &C::section_title, &C::description}) {
    candidate_bounds::mask(candidate.*field);
  }
}

}  // namespace orvane::total_recall::learning
