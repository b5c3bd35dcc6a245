/*
 * Checks id texts character by character, without changing them. The two public rules are
 * independent: a UUID in braces passes is_uuid_text but fails is_valid_path_id, so the first does
 * not replace the second before a path is built.
 */
#include "history/path_ids.h"

#include <cctype>
#include <string>

namespace orvane::history {

namespace {

// The cast matters: a negative char passed to isxdigit is undefined behaviour.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool is_hyphenated_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Groups of 8-4-4-4-12 digits put the hyphens at 8, 13, 18 and 23, and 32 digits plus 4
    // hyphens make 36.
    const bool hyphen_slot = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_slot ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_valid_path_id(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  for (const char c : id) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

Result<void> check_path_id(std::string_view id, std::string_view what) {
  if (is_valid_path_id(id)) return {};
  return fail("Invalid " + std::string(what) + " id");
}

bool is_uuid_text(std::string_view id) {
  if (id.size() == 32) {
    for (const char c : id) {
      if (!is_hex(c)) return false;
    }
    return true;
  }
  // 38 is 36 plus the two braces, and substr(1, 36) drops them.
  if (id.size() == 38 && id.front() == '{' && id.back() == '}') return is_hyphenated_uuid(id.substr(1, 36));
  if (starts_with_ignoring_case(id, "urn:uuid:")) return is_hyphenated_uuid(id.substr(9));
  return is_hyphenated_uuid(id);
}

}  // namespace orvane::history
