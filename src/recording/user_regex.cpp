/*
 * Compiles a user's pattern with RE2 and replaces its matches in UTF-8 text. Before compiling, the
 * Perl classes are rewritten so that they cover Unicode. Replacement walks the text from left to
 * right, copying the stretches between matches and expanding group references from the current
 * match. The compiled object is handed out as shared and const, and the working state of a
 * replacement is local to the call.
 */
#include "recording/user_regex.h"

#include <re2/re2.h>

#include <map>
#include <vector>

namespace orvane::recording {
namespace {

// Unicode White_Space, as ranges usable inside a character class.
constexpr std::string_view kWhiteSpaceRanges =
    R"(\t-\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";
// Letters, marks, decimal digits and connector punctuation; the last group includes "_".
constexpr std::string_view kWordRanges = R"(\p{L}\p{M}\p{Nd}\p{Pc})";

// Rewrites the Perl classes \s \d \w (and their negations) into their Unicode
// forms. RE2 reads them as ASCII-only. Inside a bracket class the negated
// forms of \s and \w cannot be spliced in and keep RE2's meaning.
std::string with_unicode_classes(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 32);
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // An escape is consumed as a pair, so "\[" does not open a class and the "s" after an escaped
    // backslash is not taken for "\s".
    if (c == '\\' && i + 1 < pattern.size()) {
      const char next = pattern[++i];
      switch (next) {
        case 's':
          // Inside a class only the bare ranges fit, as the brackets are already there: "[\s,]"
          // becomes "[" + ranges + ",]".
          out += in_class ? std::string(kWhiteSpaceRanges) : "[" + std::string(kWhiteSpaceRanges) + "]";
          continue;
        case 'S':
          if (!in_class) {
            out += "[^" + std::string(kWhiteSpaceRanges) + "]";
            continue;
          }
          break;
        case 'd':
          // "\p{Nd}" is valid both inside and outside a class, so digits need no brackets and "\D"
          // can be translated in both places.
          out += R"(\p{Nd})";
          continue;
        case 'D':
          out += R"(\P{Nd})";
          continue;
        case 'w':
          out += in_class ? std::string(kWordRanges) : "[" + std::string(kWordRanges) + "]";
          continue;
        case 'W':
          if (!in_class) {
            out += "[^" + std::string(kWordRanges) + "]";
            continue;
          }
          break;
        default:
          break;
      }
      out += c;
      out += next;
      continue;
    }
    if (!in_class && c == '[') {
      in_class = true;
      out += c;
      // A "]" right after "[" or "[^" is a literal member, not the end.
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') out += pattern[++i];
      continue;
    }
    if (in_class && c == ']') in_class = false;
    out += c;
  }
  return out;
}

bool is_name_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Length in bytes of the character starting at `at`, which must be below text.size(). It is read
// from the lead byte: 0xE4 gives 3. A stray continuation byte counts as 1, and a sequence cut off
// by the end of the text is clipped to what remains.
std::size_t utf8_length_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(length, text.size() - at);
}

}  // namespace

CompiledPattern::CompiledPattern(std::unique_ptr<re2::RE2> regex) : regex_(std::move(regex)) {}
// Defined here because destroying the unique_ptr needs the complete RE2 type, which the header
// only declares.
CompiledPattern::~CompiledPattern() = default;

Result<std::shared_ptr<const CompiledPattern>> CompiledPattern::compile(std::string_view pattern) {
  re2::RE2::Options options;
  // Keeps RE2 from logging a bad pattern itself; the caller gets the message instead.
  options.set_log_errors(false);
  const std::string translated = with_unicode_classes(pattern);
  auto regex = std::make_unique<re2::RE2>(translated, options);
  if (!regex->ok()) return std::unexpected(regex->error());
  // Plain `new`, because std::make_shared cannot reach the private constructor.
  return std::shared_ptr<const CompiledPattern>(new CompiledPattern(std::move(regex)));
}

std::string CompiledPattern::replace_all(std::string_view text, std::string_view replacement) const {
  const int group_count = regex_->NumberOfCapturingGroups();
  const std::map<std::string, int>& named = regex_->NamedCapturingGroups();
  // Slot 0 is the whole match, the others the groups by number; each successful search refills
  // them.
  std::vector<re2::StringPiece> groups(static_cast<std::size_t>(group_count) + 1);

  const auto group_text = [&](std::string_view name) -> std::string_view {
    int index = -1;
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos) {
      // Nine digits always fit an int. A longer number keeps index -1 and inserts nothing, where
      // std::stoi could throw.
      if (name.size() <= 9) index = std::stoi(std::string(name));
    } else if (const auto found = named.find(std::string(name)); found != named.end()) {
      index = found->second;
    }
    if (index < 0 || index > group_count || groups[static_cast<std::size_t>(index)].data() == nullptr) return {};
    const auto& piece = groups[static_cast<std::size_t>(index)];
    return {piece.data(), piece.size()};
  };

  // Expands the replacement for the current match in one pass, so a "$" inside inserted group text
  // is not expanded again.
  const auto append_expanded = [&](std::string& out) {
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      if (replacement[i] != '$' || i + 1 == replacement.size()) {
        out += replacement[i];
        continue;
      }
      if (replacement[i + 1] == '$') {
        out += '$';
        ++i;
        continue;
      }
      if (replacement[i + 1] == '{') {
        const std::size_t close = replacement.find('}', i + 2);
        if (close != std::string_view::npos) {
          out += group_text(replacement.substr(i + 2, close - i - 2));
          i = close;
          continue;
        }
        // Without a closing "}" the "$" is literal, and the rest follows as ordinary text.
        out += '$';
        continue;
      }
      // Takes the longest run of name characters: "$1x" asks for a group named "1x" and not for
      // group 1, which needs "${1}x".
      std::size_t end = i + 1;
      while (end < replacement.size() && is_name_char(replacement[end])) ++end;
      if (end == i + 1) {
        out += '$';
        continue;
      }
      out += group_text(replacement.substr(i + 1, end - i - 1));
      i = end - 1;
    }
  };

  std::string out;
  out.reserve(text.size());
  // `position` is where the next search starts, `copied` the end of the source text already dealt
  // with. They part after an empty match, when the character stepped over has yet to be copied.
  std::size_t position = 0;
  std::size_t copied = 0;
  std::size_t previous_end = std::string_view::npos;
  // The whole text is given to each search with a start offset, so "^" and "\b" still see what
  // comes before `position`.
  const re2::StringPiece input(text.data(), text.size());
  while (position <= text.size() &&
         regex_->Match(input, position, text.size(), re2::RE2::UNANCHORED, groups.data(), group_count + 1)) {
    const auto match_begin = static_cast<std::size_t>(groups[0].data() - text.data());
    const std::size_t match_end = match_begin + groups[0].size();
    // For example, "x*" replaced by "-" in "axb" gives "-a-b-": the empty match at 2, right after
    // "x", is passed over, while those at 0 and 3 count.
    if (match_end == match_begin && previous_end == match_begin) {
      // An empty match right where the last match ended does not count.
      if (match_end == text.size()) break;
      position = match_end + utf8_length_at(text, match_end);
      continue;
    }
    previous_end = match_end;
    out.append(text.substr(copied, match_begin - copied));
    append_expanded(out);
    copied = match_end;
    if (match_end > match_begin) {
      position = match_end;
    } else {
      // An empty match: step over one character so the next search moves on.
      if (match_end == text.size()) break;
      position = match_end + utf8_length_at(text, match_end);
    }
  }
  // Adds the tail after the last match; without a match this is the whole text.
  out.append(text.substr(copied));
  return out;
}

}  // namespace orvane::recording
