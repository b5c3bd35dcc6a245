/*
 * Runs four PCRE2 patterns over a text, each pass working on the output of the one before, and
 * puts kReferenceHidden in place of what they match. The patterns are compiled on first use into
 * one static object that threads share, while match data is created anew for each pass. If one
 * pattern fails to compile, none of the text is let through: the result is the marker alone.
 */
#include "memory/assets/reference_patterns.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <functional>
#include <memory>

#include "core/text.h"
#include "log/log.h"
#include "memory/assets/model_links.h"
#include "memory/assets/note_rendering.h"

namespace orvane::memory {

namespace {

using Code = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;

struct Pattern {
  const char* source;
  const char* assertion;  // logged should the constant ever fail to compile
};

// Group 1 is the scheme, by which the caller keeps http and https matches and hides the others.
constexpr Pattern kAuthorityScheme{R"((?i)\b([a-z][a-z0-9+.-]*):/{2}[^\s<>"']+)",
                                   "valid authority-scheme model-reference regex"};
// Needs no slashes after the colon, so it also takes forms the authority pattern leaves, such as
// "file:/a" or "data:x".
constexpr Pattern kDangerousScheme{R"((?i)\b(?:file|data|blob|javascript):[^\s<>"']+)",
                                   "valid dangerous model-reference regex"};
// (?:25)* accepts a percent sign that was itself encoded, once or more: "file%3A", "file%253A" and
// "file%25253A" match alike.
constexpr Pattern kEncodedScheme{R"((?i)\b(?:file|data|blob|javascript)%(?:25)*3a[^\s<>"']*)",
                                 "valid encoded model-reference regex"};
// Group 1 is the line start, blank or bracket that must precede the path, so a "/home/" in the
// middle of an address does not match.
constexpr Pattern kLocalPath{
    R"((?im)(^|[\s(\[{])((?:~[/\\]|\.\.[/\\]|\.[/\\]\.?assets[/\\]|[a-z]:[/\\]|/(?:users|home|private|tmp|var|etc|opt|applications|volumes|library|system)/)[^\s<>"']+))",
    "valid local-path model-reference regex"};

Code compile(const Pattern& pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.source), PCRE2_ZERO_TERMINATED,
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  // The null code is still returned; valid() finds it, and hide_model_references then gives up the
  // whole text.
  if (code == nullptr) log::error("orvane_desktop_lib::memory::assets", "{}", pattern.assertion);
  return Code(code, &pcre2_code_free);
}

// Compiled once, shared read-only by every thread afterwards.
struct Patterns {
  Code authority = compile(kAuthorityScheme);
  Code dangerous = compile(kDangerousScheme);
  Code encoded = compile(kEncodedScheme);
  Code local_path = compile(kLocalPath);
  bool valid() const { return authority && dangerous && encoded && local_path; }
};

const Patterns& patterns() {
  // A local static is initialised once even when several threads arrive together.
  static const Patterns compiled;
  return compiled;
}

using Groups = std::function<std::string_view(int)>;

// Every match replaced by what `replace` makes of its groups.
std::string replace_all(const pcre2_code* code, std::string_view text,
                        const std::function<std::string(const Groups&)>& replace) {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
      pcre2_match_data_create_from_pattern(code, nullptr), &pcre2_match_data_free);
  std::string out;
  std::size_t copied = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    const int found = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, 0, match.get(),
                                  nullptr);
    if (found < 0) break;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    const Groups groups = [&](int n) -> std::string_view {
      // Groups after the last one that took part lie at or beyond `found`; an unset group reads as
      // empty.
      if (n >= found || ovector[2 * n] == PCRE2_UNSET) return {};
      return text.substr(ovector[2 * n], ovector[2 * n + 1] - ovector[2 * n]);
    };
    out.append(text.substr(copied, ovector[0] - copied));
    out += replace(groups);
    copied = ovector[1];
    // An empty match would be found again at the same place, so the search then moves on by one
    // byte.
    at = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  }
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

}  // namespace

std::string hide_model_references(std::string_view text) {
  const Patterns& compiled = patterns();
  if (!compiled.valid()) return std::string(kReferenceHidden);
  const std::string hidden(kReferenceHidden);
  std::string out = replace_all(compiled.authority.get(), text, [&](const Groups& groups) {
    const std::string scheme = core::ascii_lower(groups(1));
    return scheme == "http" || scheme == "https" ? std::string(groups(0)) : hidden;
  });
  out = replace_all(compiled.dangerous.get(), out, [&](const Groups&) { return hidden; });
  out = replace_all(compiled.encoded.get(), out, [&](const Groups&) { return hidden; });
  return replace_all(compiled.local_path.get(), out,
                     [&](const Groups& groups) { return std::string(groups(1)) + hidden; });
}

}  // namespace orvane::memory
