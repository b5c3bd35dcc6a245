#include "total_recall/learning/sensitive_text.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/base64.h"
#include "core/text.h"
#include "total_recall/learning/secret_labels.h"
#include "total_recall/learning/secret_links.h"
#include "total_recall/learning/secret_scan.h"
#include "total_recall/learning/secret_values.h"

namespace orvane::total_recall::learning {

namespace sensitive_text {

using secret_scan::any_match;
using secret_scan::view;

// Issuers' own formats: each is specific enough to need no context.
const RE2& known_formats() {
  static const RE2 pattern(
      R"(-----BEGIN (?:[A-Z0-9]+ )*PRIVATE KEY(?: BLOCK)?-----)"
      R"(|\beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,})"
      R"(|\b(?:AKIA|ASIA|AGPA|AIDA|AROA)[A-Z0-9]{16}\b)"
      R"(|\bAIza[0-9A-Za-z_-]{35})"
      R"(|\bgithub_pat_[A-Za-z0-9_]{22,})"
      R"(|\bgh[pousr]_[A-Za-z0-9]{20,})"
      R"(|\bglpat-[A-Za-z0-9_-]{20,})"
      R"(|\bxox[abposr]-[A-Za-z0-9-]{10,})"
      R"(|\b[sr]k[-_][A-Za-z0-9_-]{16,})"
      R"(|\bhf_[A-Za-z0-9]{30,})"
      R"(|\bnpm_[A-Za-z0-9]{36})"
      R"(|(?i:\bbearer\s+[A-Za-z0-9._~+/=-]{16,}))");
  return pattern;
}

// Keys that are published on purpose: certificates and public key blocks,
// SSH public keys, and the digests package locks check downloads by.
const RE2& public_material() {
  static const RE2 pattern(
      R"((?s)-----BEGIN ((?:[A-Z0-9]+ )*(?:CERTIFICATE|PUBLIC KEY(?: BLOCK)?|CERTIFICATE REQUEST))-----.*?-----END [A-Z0-9 ]+-----)"
      R"(|\b(?:ssh-(?:rsa|dss|ed25519)|ecdsa-sha2-nistp[0-9]+|sk-ssh-ed25519@openssh\.com) AAAA[A-Za-z0-9+/=]+)"
      R"(|\bsha(?:1|256|384|512)-[A-Za-z0-9+/=]{20,})");
  return pattern;
}

// 13 to 19 digits, maybe in groups split by single blanks or hyphens; and
// the 18 characters of a mainland ID number.
const RE2& digit_run() {
  static const RE2 pattern(R"(\b((?:\d[ -]?){12,18}\d)\b|\b(\d{17}[\dXx])\b)");
  return pattern;
}

// Runs a key or base64 is written with; the decoded or random test judges them.
const RE2& key_run() {
  static const RE2 pattern(R"(([A-Za-z0-9+/_=-]{20,}))");
  return pattern;
}

// What the text before a number on its line says it is, when not a card or
// an ID: "订单号 2406151234567896", "排期 2025-03-10 2025-03-14".
constexpr std::array<std::string_view, 22> kNumberContexts = {
    "订单", "单号", "流水", "工单", "编号", "序列号", "批次", "运单", "快递", "交易号", "发票",
    "排期", "日期", "时间", "order", "invoice", "tracking", "ticket", "serial", "batch", "date", "schedule"};

constexpr std::size_t kContextBytes = 24;
constexpr std::size_t kLongestDecodedRun = 16 * 1024;

bool numbered_by_context(std::string_view text, std::size_t at) {
  std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  const std::size_t from = at - std::min(at - line_start, kContextBytes);
  const std::string before = core::unicode_lower(text.substr(from, at - from));
  return std::ranges::any_of(kNumberContexts, [&](std::string_view word) { return before.contains(word); });
}

bool holds_personal_number(std::string_view text) {
  return any_match(text, digit_run(), [&](const re2::StringPiece* groups) {
    const bool card = !groups[1].empty();
    const re2::StringPiece& run = card ? groups[1] : groups[2];
    if (numbered_by_context(text, secret_scan::offset_in(text, run))) return false;
    return card ? secret_values::is_card_number(view(run)) : secret_values::is_mainland_id_number(view(run));
  });
}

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

// The text with the spans of links and of public keys blanked out, so what
// is judged by its look is never a link's path or a published key.
std::string judged_by_look(std::string_view text, const std::vector<secret_links::Span>& links) {
  std::string out = secret_links::blanked(text, links);
  std::vector<secret_links::Span> published;
  any_match(out, public_material(), [&](const re2::StringPiece* groups) {
    const std::size_t begin = secret_scan::offset_in(out, groups[0]);
    published.push_back({begin, begin + groups[0].size()});
    return false;
  });
  return secret_links::blanked(out, published);
}

// Every test but the one over joined lines, on the text as it stands.
bool holds_secret(std::string_view text) {
  if (RE2::PartialMatch(text, known_formats())) return true;
  const std::vector<secret_links::Span> links = secret_links::link_spans(text);
  if (std::ranges::any_of(links, [&](const secret_links::Span& span) {
        return secret_links::link_holds_secret(text.substr(span.begin, span.end - span.begin));
      }))
    return true;
  const std::string rest = secret_links::blanked(text, links);
  if (secret_labels::holds_labelled_secret(rest) || holds_personal_number(rest)) return true;
  const std::string looked_at = judged_by_look(text, links);
  return holds_random_key(looked_at) || decodes_to_secret(looked_at);
}

}  // namespace sensitive_text

bool contains_sensitive_text(std::string_view text) {
  using namespace sensitive_text;
  if (holds_secret(text)) return true;
  if (text.find('\n') == std::string_view::npos) return false;
  // Only the formats that need no context: joined words of prose read as one random run.
  const std::string joined = joined_lines(text);
  return RE2::PartialMatch(joined, known_formats()) || decodes_to_secret(judged_by_look(joined, secret_links::link_spans(joined)));
}

}  // namespace orvane::total_recall::learning
