#include "agent/secret_filters.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/credential_files.h"
#include "core/text.h"
#include "total_recall/learning/secret_issuers.h"
#include "total_recall/learning/secret_labels.h"
#include "total_recall/learning/secret_links.h"
#include "total_recall/learning/secret_values.h"

namespace orvane::agent {
namespace secret_filters {

constexpr std::array<std::string_view, 9> kSecretWords = {"api_key",  "apikey",      "secret", "token",     "password",
                                                          "access_key", "private_key", "bearer", "credential"};
constexpr std::array<std::string_view, 11> kSensitiveWords = {"password",      "passwd",      "authorization", "credential",
                                                              "private_key",   "api_key",     "apikey",        "access_token",
                                                              "refresh_token", "client_secret", "cookie"};
constexpr std::array<std::string_view, 39> kBlockedEnvNames = {
    "NODE_OPTIONS",   "NODE_PATH",       "PYTHONHOME",        "PYTHONPATH",          "PYTHONSTARTUP",
    "PYTHONBREAKPOINT", "BASH_ENV",      "ENV",               "SHELLOPTS",           "PS4",
    "PROMPT_COMMAND", "IFS",             "GIT_EDITOR",        "GIT_EXTERNAL_DIFF",   "GIT_SEQUENCE_EDITOR",
    "GIT_EXEC_PATH",  "GIT_SSH",         "GIT_SSH_COMMAND",   "GIT_ASKPASS",         "GIT_HOOK_PATH",
    "GIT_TEMPLATE_DIR", "EDITOR",        "VISUAL",            "SUDO_EDITOR",         "SUDO_ASKPASS",
    "NODE_TLS_REJECT_UNAUTHORIZED", "SSLKEYLOGFILE", "CC",    "CXX",                 "CFLAGS",
    "LDFLAGS",        "RUSTC_WRAPPER",   "DOTNET_STARTUP_HOOKS", "SHELL",            "GCONV_PATH",
    "VIMINIT",        "EXINIT",          "GVIMINIT",          "EMACSLOADPATH"};
constexpr std::array<std::string_view, 3> kBlockedEnvPrefixes = {"LD_", "DYLD_", "BASH_FUNC_"};

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

bool is_secret_member(std::string_view name) { return contains_any(core::unicode_lower(name), kSecretWords); }

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What precedes "=" in an environment file's assignment: a name, after an
// "export " and, in a line commented out (old keys are kept that way), "#".
std::optional<std::string_view> env_assignment_name(std::string_view text) {
  text = core::trim_white_space(text);
  while (text.starts_with('#')) text = core::trim_white_space(text.substr(1));
  if (text.starts_with("export ")) text = core::trim_white_space(text.substr(7));
  const bool name = !text.empty() && (is_ascii_alpha(text[0]) || text[0] == '_') && std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
  });
  return name ? std::optional(text) : std::nullopt;
}

// `text` with each line (without its "\n") as `rewrite(line, out)` appends it to `out`.
template <typename Rewrite>
std::string rewrite_lines(std::string_view text, Rewrite rewrite) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    rewrite(text.substr(start, end - start), out);
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Values that are code's or a setting's words, not a secret.
constexpr std::array<std::string_view, 8> kLiteralWords = {"none", "null", "nil", "true", "false", "undefined", "yes", "no"};

// A value as an assignment holds it: trimmed, without a trailing comment,
// ",", ";" or surrounding quotes.
std::string_view bare_value(std::string_view value) {
  value = core::trim_white_space(value);
  if (const std::size_t comment = value.find(" #"); comment != std::string_view::npos) {
    value = core::trim_white_space(value.substr(0, comment));
  }
  while (!value.empty() && (value.back() == ',' || value.back() == ';')) value.remove_suffix(1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// How far a credential's name vouches for its value: under a password's or
// a token's name ("DB_PASS", "apiToken") a lone word is one too, after ":"
// as after "="; under a key's ("sort_key", "auth") only after "=", as a
// key after ":" is a setting's word ("partition_key: tenant", "auth: basic").
enum class Credential { none, key, password };

// A name's last words that tell one of several credentials apart
// ("GITHUB_TOKEN_PROD", "API_KEY_2", "dbPasswordOld"), not what it holds.
const RE2& qualified_name() {
  static const RE2 pattern(
      R"((.*?[A-Za-z])(?:[_.-]?(?:[0-9]+|(?i:prod|production|dev|development|test|staging|stage|live|old|new|backup|local)))+)");
  return pattern;
}

Credential credential_of_name(std::string_view name) {
  using total_recall::learning::secret_labels::SecretKind;
  re2::StringPiece unqualified;
  if (RE2::FullMatch(name, qualified_name(), &unqualified)) name = std::string_view(unqualified.data(), unqualified.size());
  const auto kind = total_recall::learning::secret_labels::secret_kind_of_name(name);
  if (kind == SecretKind::password || kind == SecretKind::token) return Credential::password;
  return kind || is_secret_env_var(name) ? Credential::key : Credential::none;
}

// A version or a version range ("^9.0.0", "~1.2", ">=2.0.1-rc.1", "10.0.19041")
// or an IP address: numbers joined by dots.
const RE2& version_or_address() {
  static const RE2 pattern(R"([\^~]?(?:[<>]=?|=)?v?[0-9]+(?:\.(?:[0-9]+|[x*]))+(?:[-+][0-9A-Za-z.-]+)?)");
  return pattern;
}

// Schemes an authorization's value names before its credential ("Basic dXNl…").
constexpr std::array<std::string_view, 3> kAuthorizationSchemes = {"basic", "bearer", "token"};

// What a credential-named assignment holds reads as a secret: not code (a
// call, an expression, a reference to another variable or setting, an
// identifier such as newPassword or get_token, a URL), not a path, not a
// version or a number (a length, a count), not a literal or describing word
// (None, true, required) and no template's placeholder. A lone word counts
// after "="; after ":" only under a password's name and unless it names a
// type (password: str, token: Token), which a quoted word never does. Words
// with spaces are prose, but for a passphrase quoted after a password's "="
// and an authorization's credential.
bool is_secret_shaped(std::string_view value, char separator, Credential credential) {
  namespace secret_values = total_recall::learning::secret_values;
  const std::string_view written = core::trim_white_space(value);
  value = bare_value(value);
  const bool quoted = value.data() > written.data();
  // What a template writes in a value's place ("changeme", "your-secret-here", "<token>").
  if (value.empty() || secret_values::is_placeholder(value)) return false;
  // A URL's own user information is the URL rule's (mask_url_user_information_in_text).
  if (value.find_first_of("$%{}<>`[]()") != std::string_view::npos || value.find("://") != std::string_view::npos ||
      secret_values::is_path(value)) {
    return false;
  }
  if (const std::size_t space = value.find(' ');
      space != std::string_view::npos && is_one_of(kAuthorizationSchemes, core::ascii_lower(value.substr(0, space)))) {
    return is_secret_shaped(value.substr(space + 1), '=', credential);
  }
  if (std::any_of(value.begin(), value.end(), [](char c) { return is_white_space(c) || c == '\n'; })) {
    return quoted && separator == '=' && credential == Credential::password;
  }
  if (RE2::FullMatch(value, version_or_address())) return false;
  const bool number = std::all_of(value.begin(), value.end(), [](char c) { return is_ascii_digit(c) || c == '.' || c == '-'; });
  if (number) return value.size() >= 8;
  const bool word_characters = std::all_of(value.begin(), value.end(), [](char c) { return is_ascii_alpha(c) || c == '_' || c == '.'; });
  if (!word_characters) return true;
  // A word: an identifier when it joins parts (snake_case, dotted, camelCase).
  const bool joined = value.find_first_of("_.") != std::string_view::npos ||
                      std::any_of(value.begin() + 1, value.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (joined || is_one_of(kLiteralWords, core::ascii_lower(value)) || secret_values::is_descriptive_word(value)) return false;
  if (separator == '=') return true;
  const bool type_name = !quoted && value.front() >= 'A' && value.front() <= 'Z';
  return credential == Credential::password && !type_name;
}

// The name of a "name = value" or "name: value" line: an assignment's name
// (after "export " or a comment's "#"), also quoted as JSON and YAML write it.
std::optional<std::string_view> assignment_name(std::string_view text, char separator) {
  text = core::trim_white_space(text);
  if (separator == ':') {
    if (text.starts_with("- ")) text = core::trim_white_space(text.substr(2));
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
      text = text.substr(1, text.size() - 2);
    }
  }
  return env_assignment_name(text);
}

// `line` with the value of its assignment masked when its name is a
// credential's and the value is secret-shaped; none otherwise.
std::optional<std::string> masked_assignment(std::string_view line) {
  const std::size_t separator_at = line.find_first_of("=:");
  if (separator_at == std::string_view::npos) return std::nullopt;
  const char separator = line[separator_at];
  const auto name = assignment_name(line.substr(0, separator_at), separator);
  const bool carriage_return = line.ends_with('\r');
  const std::string_view value = line.substr(separator_at + 1, line.size() - separator_at - 1 - (carriage_return ? 1 : 0));
  const Credential credential = name ? credential_of_name(*name) : Credential::none;
  if (credential == Credential::none || !is_secret_shaped(value, separator, credential)) return std::nullopt;
  std::string masked(line.substr(0, separator_at + 1));
  masked.append(value.substr(0, value.size() - core::trim_white_space_start(value).size()));
  masked.append(kMaskedSecret);
  if (carriage_return) masked += '\r';
  return masked;
}

// What stands before a line's assignment and a ":" in a search's hit or a
// registry's setting: the file (and line number) grep, rg and git grep print
// ("./.env:3:", "config/db.yml-"), npm's registry ("//registry.npmjs.org/:");
// a path or an address, with a "/" or a ".".
const RE2& search_hit_prefix() {
  static const RE2 pattern(R"(([^\s:=]*[/.][^\s:=]*[:-](?:[0-9]+[:-])?).*)");
  return pattern;
}

// The lines of `text`, each with the value of its assignment masked where
// its name is a credential's and the value is secret-shaped, also after a
// search's file prefix; the others as they are.
std::string mask_assignments(std::string_view text) {
  return rewrite_lines(text, [&](std::string_view line, std::string& out) {
    auto masked = masked_assignment(line);
    re2::StringPiece prefix;
    if (!masked && RE2::FullMatch(line, search_hit_prefix(), &prefix)) {
      if (auto hit = masked_assignment(line.substr(prefix.size()))) masked = std::string(prefix.data(), prefix.size()) + *hit;
    }
    out.append(masked ? *masked : std::string(line));
  });
}

// JSON's members wherever a line holds them ('{"user":"me","password":"…"}',
// what an API prints), each credential's string value masked within its
// quotes as an assignment's is.
std::string mask_json_members(std::string_view text) {
  static const RE2 member(R"re("([A-Za-z_][A-Za-z0-9_.-]*)"[ \t]*:[ \t]*"((?:[^"\\\n]|\\.)*)")re");
  std::string out;
  re2::StringPiece rest(text.data(), text.size()), name, value;
  std::size_t copied = 0;
  while (RE2::FindAndConsume(&rest, member, &name, &value)) {
    const Credential credential = credential_of_name(std::string_view(name.data(), name.size()));
    const std::string_view quoted(value.data() - 1, value.size() + 2);
    if (credential == Credential::none || !is_secret_shaped(quoted, ':', credential)) continue;
    const auto begin = static_cast<std::size_t>(value.data() - text.data());
    out.append(text.substr(copied, begin - copied));
    out.append(kMaskedSecret);
    copied = begin + value.size();
  }
  out.append(text.substr(copied));
  return out;
}

// netrc's words: an entry starts with "machine <host>" or "default" at the
// start of a line and goes on in keyword-value pairs, over several lines if
// need be; the value after "password" or "account" is the secret. Anywhere
// else ("account balance 120.00", "machine learning is fun") they are words.
constexpr std::array<std::string_view, 4> kNetrcFieldWords = {"login", "password", "account", "port"};
constexpr std::array<std::string_view, 2> kNetrcSecretWords = {"password", "account"};

struct Word {
  std::size_t begin, end;
  bool starts_line;
};

std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> words;
  bool line_start = true;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\n') {
      line_start = true;
      ++at;
    } else if (is_white_space(text[at])) {
      ++at;
    } else {
      const std::size_t begin = at;
      while (at < text.size() && !is_white_space(text[at]) && text[at] != '\n') ++at;
      words.push_back({begin, at, line_start});
      line_start = false;
    }
  }
  return words;
}

// The values of netrc's secret words, in the netrc entries of `text`, masked.
std::string mask_netrc_passwords(std::string_view text) {
  const std::vector<Word> words = words_of(text);
  auto word = [&](std::size_t i) { return text.substr(words[i].begin, words[i].end - words[i].begin); };
  std::vector<const Word*> secrets;
  for (std::size_t i = 0; i < words.size();) {
    const bool machine = word(i) == "machine" && i + 1 < words.size();
    if (!words[i].starts_line || !(machine || word(i) == "default")) {
      ++i;
      continue;
    }
    i += machine ? 2 : 1;
    while (i + 1 < words.size() && is_one_of(kNetrcFieldWords, word(i))) {
      if (is_one_of(kNetrcSecretWords, word(i))) secrets.push_back(&words[i + 1]);
      i += 2;
    }
  }
  std::string out(text);
  for (auto secret = secrets.rbegin(); secret != secrets.rend(); ++secret) {
    out.replace((*secret)->begin, (*secret)->end - (*secret)->begin, kMaskedSecret);
  }
  return out;
}

// A line of netrc's pairs alone, as a command cuts them out of an entry
// ("awk '{print $5, $6}'": "password hunter2"), with the secret words'
// values masked; a sentence ("password reset", "account locked", "account
// balance 120.00") is no such line.
std::string mask_netrc_field_lines(std::string_view text) {
  return rewrite_lines(text, [&](std::string_view line, std::string& out) {
    const std::vector<Word> words = words_of(line);
    auto word = [&](std::size_t i) { return line.substr(words[i].begin, words[i].end - words[i].begin); };
    bool pairs = !words.empty() && words.size() % 2 == 0;
    for (std::size_t i = 0; pairs && i < words.size(); i += 2) pairs = is_one_of(kNetrcFieldWords, word(i));
    std::string masked(line);
    for (std::size_t i = words.size(); pairs && i >= 2; i -= 2) {
      // A lone word is a sentence's ("account locked"), not a secret's.
      if (is_one_of(kNetrcSecretWords, word(i - 2)) && is_secret_shaped(word(i - 1), ':', Credential::key)) {
        masked.replace(words[i - 1].begin, words[i - 1].end - words[i - 1].begin, kMaskedSecret);
      }
    }
    out.append(masked);
  });
}

// Characters of a key as issuers mint them, and of the words around it in a
// line that holds one ("oauth_token:gho_...", "Authorization=Bearer").
bool is_key_character(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || std::string_view("_-.+/=:~").find(c) != std::string_view::npos;
}

bool holds_issued_key(std::string_view token) { return total_recall::learning::secret_issuers::holds_issued_secret(token); }

// A run of key characters that holds an issuer's key, masked: the pieces
// between ":", "=", "/" and "," that hold one, else the whole run (a key
// with such a character inside, as Telegram's).
void append_masked_run(std::string_view run, std::string& out) {
  std::string masked;
  bool piece_held = false;
  for (std::size_t start = 0; start <= run.size();) {
    const std::size_t end = std::min(run.find_first_of(":=/,", start), run.size());
    const std::string_view piece = run.substr(start, end - start);
    const bool held = !piece.empty() && holds_issued_key(piece);
    piece_held = piece_held || held;
    masked.append(held ? kMaskedSecret : piece);
    if (end < run.size()) masked += run[end];
    start = end + 1;
  }
  out.append(piece_held ? masked : std::string(kMaskedSecret));
}

// Every key in an issuer's own format (total_recall's table: AWS, GitHub,
// Stripe, Shopify, ...) masked wherever it stands, outside what is
// published to be shown (certificates, public keys, digests).
std::string mask_issued_keys(std::string_view text) {
  namespace secret_issuers = total_recall::learning::secret_issuers;
  if (!secret_issuers::holds_issued_secret(text)) return std::string(text);
  const std::vector<total_recall::learning::secret_links::Span> published = secret_issuers::published_spans(text);
  auto is_published = [&](std::size_t at) {
    return std::any_of(published.begin(), published.end(), [&](const auto& span) { return at >= span.begin && at < span.end; });
  };
  std::string out;
  out.reserve(text.size());
  std::string_view previous_run;
  for (std::size_t at = 0; at < text.size();) {
    if (!is_key_character(text[at])) {
      out += text[at++];
      continue;
    }
    const std::size_t begin = at;
    while (at < text.size() && is_key_character(text[at])) ++at;
    // A sentence's or a listing's punctuation after the run is no part of it.
    while (at > begin + 1 && std::string_view(".,:=").find(text[at - 1]) != std::string_view::npos) --at;
    const std::string_view run = text.substr(begin, at - begin);
    const bool bearer = core::ascii_lower(previous_run) == "bearer" && holds_issued_key("Bearer " + std::string(run));
    previous_run = run;
    if (!is_published(begin) && (bearer || holds_issued_key(run))) {
      if (bearer) {
        out.append(kMaskedSecret);
      } else {
        append_masked_run(run, out);
      }
    } else {
      out.append(run);
    }
  }
  return out;
}

bool is_scheme_char(char c) { return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// The user information of the URL whose "://" begins at `separator`, masked
// ("scheme://user:pass@host/..." -> "scheme://****@host/..."); its
// authority ends at one of `ends`. Where the authority ends, after masking.
std::size_t mask_user_information_at(std::string& text, std::size_t separator, std::string_view ends) {
  const std::size_t authority = separator + 3;
  const std::size_t authority_end = std::min(text.find_first_of(ends, authority), text.size());
  // Looked for within the authority only: a text of many URLs is read once.
  const std::size_t at_in_authority = std::string_view(text).substr(authority, authority_end - authority).rfind('@');
  if (at_in_authority == std::string_view::npos) return authority_end;
  const std::size_t at = authority + at_in_authority;
  text.replace(authority, at - authority, kMaskedSecret);
  return authority_end - (at - authority) + kMaskedSecret.size();
}

// A text that is a URL, with its user information masked; anything else unchanged.
void mask_url_user_information(std::string& text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0 || !is_ascii_alpha(text[0])) return;
  if (!std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(scheme_end), is_scheme_char)) return;
  mask_user_information_at(text, scheme_end, "/?#");
}

// Every URL in a text with its user information masked (a database's or a proxy's password).
std::string mask_url_user_information_in_text(std::string text) {
  for (std::size_t separator = text.find("://"); separator != std::string::npos; separator = text.find("://", separator)) {
    std::size_t scheme = separator;
    while (scheme > 0 && is_scheme_char(text[scheme - 1])) --scheme;
    separator = scheme < separator && is_ascii_alpha(text[scheme])
                    ? mask_user_information_at(text, separator, "/?# \t\r\n\"'<>")
                    : separator + 3;
  }
  return text;
}

// A bot's or a chat's webhook link (secret_links' table: Slack, Discord,
// Feishu, WeCom, Telegram, ...) with its path masked wherever it stands
// ("https://hooks.slack.com/****"): the path is its only credential.
std::string mask_webhook_links(std::string_view text) {
  namespace secret_links = total_recall::learning::secret_links;
  std::string out;
  std::size_t copied = 0;
  for (const secret_links::Span& span : secret_links::link_spans(text)) {
    const std::string_view link = text.substr(span.begin, span.end - span.begin);
    if (span.begin < copied || !secret_links::is_webhook_link(link)) continue;
    const std::size_t scheme = link.find("://");
    const std::size_t path = link.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    const std::size_t kept = path == std::string_view::npos ? 0 : path + 1;
    out.append(text.substr(copied, span.begin + kept - copied));
    out.append(kMaskedSecret);
    copied = span.end;
  }
  out.append(text.substr(copied));
  return out;
}

// A line that is nothing but a key's body as commands print it alone: an
// AWS secret access key's 40 characters ("cut -d= -f2 credentials"), a PEM
// body line's 64 or an OpenSSH one's 70 ("sed -n 3p id_rsa"), in base64
// with capitals, small letters and digits; no hex digest, and no path whose
// folders are names ("/home/Alice/Projects/App2/src/components").
bool is_key_line(std::string_view line) {
  line = core::trim_white_space(line);
  if (line.size() != 40 && line.size() != 64 && line.size() != 70) return false;
  const auto has = [&](auto test) { return std::any_of(line.begin(), line.end(), test); };
  const bool base64 = std::all_of(line.begin(), line.end(), [](char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '/' || c == '=';
  });
  if (!base64 || !has([](char c) { return c >= 'A' && c <= 'Z'; }) || !has([](char c) { return c >= 'a' && c <= 'z'; }) ||
      !has(is_ascii_digit)) {
    return false;
  }
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t end = std::min(line.find_first_of("/+=", start), line.size());
    const std::string_view part = line.substr(start, end - start);
    if (!part.empty() && !total_recall::learning::secret_values::reads_as_name(part)) return true;
    start = end + 1;
  }
  return false;
}

// Such lines masked, outside what is published to be shown (a certificate's body).
std::string mask_key_lines(std::string_view text) {
  const std::vector<total_recall::learning::secret_links::Span> published =
      total_recall::learning::secret_issuers::published_spans(text);
  return rewrite_lines(text, [&](std::string_view line, std::string& out) {
    const auto at = static_cast<std::size_t>(line.data() - text.data());
    const bool shown =
        std::any_of(published.begin(), published.end(), [&](const auto& span) { return at >= span.begin && at < span.end; });
    if (shown || !is_key_line(line)) {
      out.append(line);
      return;
    }
    const std::string_view key = core::trim_white_space(line);
    out.append(line.substr(0, static_cast<std::size_t>(key.data() - line.data())));
    out.append(kMaskedSecret);
    out.append(line.substr(static_cast<std::size_t>(key.data() - line.data()) + key.size()));
  });
}

void redact(json::Value& value, bool under_secret) {
  if (value.is_array()) {
    for (json::Value& element : value) redact(element, under_secret);
  } else if (value.is_object()) {
    for (auto member = value.begin(); member != value.end(); ++member) redact(member.value(), is_secret_member(member.key()));
  } else if (value.is_string()) {
    std::string& text = value.get_ref<std::string&>();
    // Every length of secret is masked whole: a partial one still helps a guess.
    if (under_secret && !text.empty()) {
      text = kMaskedSecret;
    } else {
      mask_url_user_information(text);
    }
  }
}

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The next token after white space, or empty at the end.
std::string_view next_token(std::string_view& rest) {
  rest = core::trim_white_space_start(rest);
  std::size_t end = 0;
  while (end < rest.size()) {
    std::string_view tail = rest.substr(end);
    if (core::trim_white_space_start(tail).size() != tail.size()) break;
    ++end;
  }
  const std::string_view token = rest.substr(0, end);
  rest.remove_prefix(end);
  return token;
}

// Names of credentials by the usual naming of keys and tokens.
constexpr std::array<std::string_view, 5> kSecretEnvSuffixes = {"_KEY", "_TOKEN", "_SECRET", "_PASSWORD", "_PASSWD"};
// Providers' credentials that the naming above misses (Baidu Qianfan, Volcengine).
constexpr std::array<std::string_view, 4> kSecretEnvNames = {"QIANFAN_AK", "QIANFAN_SK", "VOLC_ACCESSKEY",
                                                             "VOLC_SECRETKEY"};

}  // namespace secret_filters

void redact_secret_values(json::Value& value) { secret_filters::redact(value, false); }

bool is_sensitive_field_name(std::string_view name) {
  std::string normal = core::ascii_lower(core::trim_white_space(name));
  std::replace(normal.begin(), normal.end(), '-', '_');
  std::replace(normal.begin(), normal.end(), '.', '_');
  return normal == "token" || secret_filters::contains_any(normal, secret_filters::kSensitiveWords);
}

bool json_has_sensitive_key(const json::Value& value) {
  if (value.is_object()) {
    for (auto member = value.begin(); member != value.end(); ++member) {
      if (is_sensitive_field_name(member.key()) || json_has_sensitive_key(member.value())) return true;
    }
  } else if (value.is_array()) {
    return std::any_of(value.begin(), value.end(), [](const json::Value& element) { return json_has_sensitive_key(element); });
  }
  return false;
}

bool is_blocked_env_var(std::string_view name) {
  const std::string upper = secret_filters::ascii_upper(name);
  using namespace secret_filters;
  return std::find(kBlockedEnvNames.begin(), kBlockedEnvNames.end(), upper) != kBlockedEnvNames.end() ||
         std::any_of(kBlockedEnvPrefixes.begin(), kBlockedEnvPrefixes.end(),
                     [&](std::string_view prefix) { return upper.starts_with(prefix); });
}

std::optional<std::string> screened_for_model(std::string_view text) {
  if (core::holds_private_key_block(text)) return std::nullopt;
  using namespace secret_filters;
  std::string screened = mask_issued_keys(text);
  screened = mask_webhook_links(screened);
  screened = mask_key_lines(screened);
  screened = mask_assignments(screened);
  screened = mask_json_members(screened);
  screened = mask_netrc_passwords(screened);
  screened = mask_netrc_field_lines(screened);
  return mask_url_user_information_in_text(std::move(screened));
}

bool is_secret_env_var(std::string_view name) {
  using namespace secret_filters;
  if (is_sensitive_field_name(name)) return true;
  const std::string upper = ascii_upper(name);
  return upper.find("SECRET") != std::string::npos ||
         std::any_of(kSecretEnvSuffixes.begin(), kSecretEnvSuffixes.end(),
                     [&](std::string_view suffix) { return upper.ends_with(suffix); }) ||
         std::find(kSecretEnvNames.begin(), kSecretEnvNames.end(), upper) != kSecretEnvNames.end();
}

std::optional<std::string> find_blocked_env_assignment(std::string_view command) {
  std::string_view rest = command;
  for (;;) {
    const std::string_view token = secret_filters::next_token(rest);
    const std::size_t equals = token.find('=');
    if (token.empty() || equals == std::string_view::npos || equals == 0) return std::nullopt;
    const std::string_view name = token.substr(0, equals);
    const bool well_formed = (secret_filters::is_ascii_alpha(name[0]) || name[0] == '_') &&
                             std::all_of(name.begin(), name.end(), [](char c) {
                               return secret_filters::is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '_';
                             });
    if (!well_formed) return std::nullopt;
    if (is_blocked_env_var(name)) return std::string(name);
  }
}

}  // namespace orvane::agent
