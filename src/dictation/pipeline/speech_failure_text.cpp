/*
 * Redacts a failure text first and classifies the redacted form, so the fallback for an
 * unclassified failure carries no masked secret back to the user.
 */
#include "dictation/pipeline/speech_failure_text.h"

#include "net/error_redaction.h"
#include "net/model_failure.h"

namespace orvane::dictation {

std::string speech_failure_text(std::string_view failure) {
  const std::string redacted = net::redact_provider_error(failure);
  net::ModelFailure classified = net::classify_model_failure(redacted);
  if (classified.code == net::kUnclassifiedFailureCode) return redacted;
  return std::move(classified.message);
}

}  // namespace orvane::dictation
