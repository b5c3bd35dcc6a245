#pragma once
// Bounds on what the learning model writes into a candidate, so that no
// call can make the candidates file, the learning history or the detail
// large, and the masking of what learning keeps of the model's fields. Pure.
#include <cstddef>

#include "total_recall/learning/candidate_records.h"

namespace orvane::total_recall::learning {

inline constexpr std::size_t kMostEvidenceIds = 64;     // an episode's frames are far fewer
inline constexpr std::size_t kLongestEvidenceId = 128;  // characters; event ids are about 30
inline constexpr std::size_t kLongestReason = 1000;     // characters of a reason or a claim
inline constexpr std::size_t kLongestRisk = 32;         // characters
inline constexpr std::size_t kLongestName = 200;        // characters of a target or a title

// Whether a field the model wrote is past its bound; vetting refuses such a
// candidate ("rejected_too_long") before any other rule.
bool exceeds_candidate_bounds(const TotalRecallLearningCandidate& candidate);

// The model's fields as learning keeps them: at most the bounded number of
// evidence ids, each cut to its bound and dropped when it holds a secret;
// the risk, the target and the title cut to their bound.
void bound_kept_fields(TotalRecallLearningCandidate& candidate);

// Every text field of a candidate with its secret values masked
// (masked_secret_values), as a candidates file keeps it: it holds the
// dictionary's or a note's text as written, which may carry the user's own.
void mask_kept_fields(TotalRecallLearningCandidate& candidate);

}  // namespace orvane::total_recall::learning
