#include "total_recall/learning/sensitive_text.h"

#include <re2/re2.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/base64.h"
#include "core/text.h"
#include "total_recall/learning/credential_words.h"
#include "total_recall/learning/secret_commands.h"
#include "total_recall/learning/secret_issuers.h"
#include "total_recall/learning/secret_labels.h"
#include "total_recall/learning/secret_links.h"
#include "total_recall/learning/secret_numbers.h"
#include "total_recall/learning/secret_scan.h"
#include "total_recall/learning/secret_shapes.h"
#include "total_recall/learning/secret_values.h"

namespace orvane::total_recall::learning {

namespace sensitive_text {

using secret_scan::any_match;
using secret_scan::view;

// Runs a key or base64 is written with; the decoded or random test judges them.
const RE2& key_run() {
  static const RE2 pattern(R"(([A-Za-z0-9+/_=-]{20,}))");
  return pattern;
}

constexpr std::size_t kLongestDecodedRun = 16 * 1024;

// Every line trimmed and put straight after the one before.
std::string joined_lines(std::string_view text) {
  std::string joined;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    joined += core::trim_white_space(text.substr(start, end - start));
    start = end + 1;
  }
  return joined;
}

// The run decoded, when it is base64 (either alphabet, padding optional) of text.
std::optional<std::string> decoded_text(std::string_view run) {
  if (run.size() > kLongestDecodedRun) return std::nullopt;
  std::string standard(run);
  std::ranges::replace(standard, '-', '+');
  std::ranges::replace(standard, '_', '/');
  while (standard.size() % 4 != 0) standard += '=';
  auto bytes = core::base64_decode(standard);
  if (!bytes) return std::nullopt;
  auto text = core::checked_utf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!text || std::ranges::any_of(*text, [](char c) { return c >= 0 && c < ' ' && c != '\n' && c != '\t'; }))
    return std::nullopt;
  return std::move(*text);
}

// Runs of random look, judged piece by piece between slashes (path segments
// are names); base64 of text is judged by what it says instead.
bool holds_random_key(std::string_view text) {
  return any_match(text, key_run(), [](const re2::StringPiece* groups) {
    const std::string_view run = view(groups[1]);
    if (decoded_text(run)) return false;
    for (std::size_t start = 0; start <= run.size();) {
      const std::size_t end = std::min(run.find('/', start), run.size());
      if (secret_values::looks_random(run.substr(start, end - start))) return true;
      start = end + 1;
    }
    return false;
  });
}

bool holds_secret(std::string_view text);

bool decodes_to_secret(std::string_view text) {
  return any_match(text, key_run(), [](const re2::StringPiece* groups) {
    const auto decoded = decoded_text(view(groups[1]));
    return decoded && holds_secret(*decoded);
  });
}

// Every test but the one over joined lines, on the text as it stands.
// Published material is judged by none of them; links only by what a link
// can carry, so what is judged by its look is never a link's path.
bool holds_secret(std::string_view text) {
  const std::string unpublished = secret_links::blanked(text, secret_issuers::published_spans(text));
  if (secret_issuers::holds_issued_secret(unpublished) || secret_commands::holds_command_password(unpublished))
    return true;
  const std::vector<secret_links::Span> links = secret_links::link_spans(unpublished);
  if (std::ranges::any_of(links, [&](const secret_links::Span& span) {
        return secret_links::link_holds_secret(std::string_view(unpublished).substr(span.begin, span.end - span.begin));
      }))
    return true;
  const std::string rest = secret_links::blanked(unpublished, links);
  return secret_labels::holds_labelled_secret(rest) || secret_numbers::holds_personal_number(rest) ||
         secret_shapes::holds_shaped_secret(rest) || holds_random_key(rest) || decodes_to_secret(rest);
}

}  // namespace sensitive_text

bool holds_secret_value(std::string_view text) {
  using namespace sensitive_text;
  if (holds_secret(text)) return true;
  if (text.find('\n') == std::string_view::npos) return false;
  // Only the formats that need no context: joined words of prose read as one random run.
  const std::string joined = joined_lines(text);
  const std::string unpublished = secret_links::blanked(joined, secret_issuers::published_spans(joined));
  return secret_issuers::holds_issued_secret(unpublished) ||
         decodes_to_secret(secret_links::blanked(unpublished, secret_links::link_spans(unpublished)));
}

bool some_line_holds_secret_value(std::string_view text) { return sensitive_text::holds_secret(text); }

bool contains_sensitive_text(std::string_view text) { return names_a_credential(text) || holds_secret_value(text); }

}  // namespace orvane::total_recall::learning
