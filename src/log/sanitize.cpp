/*
 * Reduces free text to a short ASCII label for the log.
 */
#include "log/sanitize.h"

#include "core/text.h"

namespace orvane::log {

namespace {

constexpr std::size_t kMaxLabelChars = 96;

bool is_kept(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'-' || c == U'.' ||
         c == U':' || c == U'_';
}

}  // namespace

std::string sanitize_frontend_log_text(std::string_view text) {
  const std::string label = core::truncate_chars(core::trim_white_space(text), kMaxLabelChars);
  std::string cleaned;
  // Replacement follows trimming: " a b/c " becomes "a_b_c", and "!!" becomes "__" rather than
  // "unknown". Kept characters are ASCII, so the cast to char loses nothing.
  for (char32_t c : core::decode_chars(label)) cleaned.push_back(is_kept(c) ? static_cast<char>(c) : '_');
  return cleaned.empty() ? "unknown" : cleaned;
}

}  // namespace orvane::log
