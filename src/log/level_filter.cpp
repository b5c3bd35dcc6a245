/*
 * Turns a directive string into a list sorted for lookup and answers each query from the first
 * entry that matches. Parsing works on views into the input and copies the target names it keeps,
 * so the filter does not depend on the caller's string. One bad piece rejects the whole string,
 * and from_env_value then falls back to info.
 */
#include "log/level_filter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace orvane::log {

namespace {

struct LevelName {
  std::string_view word;
  std::string_view digit;
  std::optional<Level> level;
};

constexpr std::array<LevelName, 6> kLevelNames{{
    {"off", "0", std::nullopt},
    {"error", "1", Level::error},
    {"warn", "2", Level::warn},
    {"info", "3", Level::info},
    {"debug", "4", Level::debug},
    {"trace", "5", Level::trace},
}};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Outer nothing: not a level name; inner nothing: "off".
std::optional<std::optional<Level>> parse_level(std::string_view text) {
  for (const LevelName& name : kLevelNames) {
    // Returning name.level wraps it, so for "off" the outer optional is filled and the test in
    // parse() still succeeds.
    if (equals_ignoring_case(text, name.word) || text == name.digit) return name.level;
  }
  return std::nullopt;
}

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool is_target_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.';
}

bool is_valid_target(std::string_view target) {
  return !target.empty() && std::all_of(target.begin(), target.end(), is_target_char);
}

}  // namespace

LevelFilter LevelFilter::info() {
  LevelFilter filter;
  // The empty target is a prefix of every string, so this one entry decides for all targets.
  filter.directives_.push_back({"", Level::info});
  return filter;
}

std::optional<LevelFilter> LevelFilter::parse(std::string_view directives) {
  LevelFilter filter;
  while (!directives.empty()) {
    const std::size_t comma = directives.find(',');
    const std::string_view piece = trim_ascii(directives.substr(0, comma));
    // Without a comma the rest becomes empty and ends the loop; npos + 1 would wrap to 0 and yield
    // the same text again.
    directives = comma == std::string_view::npos ? std::string_view{} : directives.substr(comma + 1);
    if (piece.empty()) continue;

    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      // Levels are tried before targets, so a lone "info" or "3" sets the default level and cannot
      // name a target.
      if (auto level = parse_level(piece)) {
        filter.directives_.push_back({"", *level});
      } else if (is_valid_target(piece)) {
        filter.directives_.push_back({std::string(piece), Level::trace});
      } else {
        return std::nullopt;
      }
      continue;
    }
    const std::string_view target = piece.substr(0, equals);
    // Spaces around the equals sign are not trimmed: "a= debug" fails here and rejects all
    // directives.
    const auto level = parse_level(piece.substr(equals + 1));
    if (!level || !is_valid_target(target)) return std::nullopt;
    filter.directives_.push_back({std::string(target), *level});
  }
  if (filter.directives_.empty()) return std::nullopt;
  // Longest target first; among equal targets the later directive wins.
  std::reverse(filter.directives_.begin(), filter.directives_.end());
  // For "a=info,a=debug" the reversal puts debug first and the stable sort keeps it there, so
  // allows() meets it before info.
  std::stable_sort(filter.directives_.begin(), filter.directives_.end(),
                   [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  return filter;
}

LevelFilter LevelFilter::from_env_value(const char* value) {
  if (value == nullptr) return info();
  return parse(value).value_or(info());
}

bool LevelFilter::allows(Level level, std::string_view target) const {
  for (const Directive& directive : directives_) {
    // Levels compare by enum order: with warn as the maximum, error passes (0 <= 1) and info does
    // not (2 > 1). The first match is final, so a shorter target cannot reopen a longer one set to
    // off.
    if (target.starts_with(directive.target)) return directive.max_level && level <= *directive.max_level;
  }
  return false;
}

}  // namespace orvane::log
