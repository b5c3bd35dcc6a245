/*
 * Masks credentials in a text with one URL pass followed by three regular-expression passes.
 */
#include "dictation/pipeline/error_redaction.h"

#include <re2/re2.h>

#include "net/transport_errors.h"

namespace orvane::dictation {

std::string redact_provider_error(std::string_view text) {
  static const re2::RE2 bearer(R"((?i)\b(bearer)\s+[A-Za-z0-9._~+/=-]+)");
  static const re2::RE2 secret_field(
      R"((?i)\b([a-z0-9_-]*(?:key|token|secret|password|signature|auth)[a-z0-9_-]*)("?\s*[=:]\s*"?)[^\s"'&,;}]+)");
  static const re2::RE2 openai_style_key(R"(\bsk-[A-Za-z0-9_-]{6,})");
  std::string redacted = net::redact_error_urls(text);
  // Must run before the field pass, which would turn "Authorization: Bearer abc" into
  // "Authorization: *** abc" and leave a token this pattern no longer recognises.
  re2::RE2::GlobalReplace(&redacted, bearer, R"(\1 ***)");
  re2::RE2::GlobalReplace(&redacted, secret_field, R"(\1\2***)");
  re2::RE2::GlobalReplace(&redacted, openai_style_key, "sk-***");
  return redacted;
}

}  // namespace orvane::dictation
