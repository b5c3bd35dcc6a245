#include "agent/secret_filters.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/credential_files.h"
#include "core/text.h"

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

// The lines of `text`, each with the value of its assignment masked where
// `masked(name)` holds, the others as they are.
template <typename MaskedName>
std::string mask_assignments(std::string_view text, MaskedName masked) {
  return rewrite_lines(text, [&](std::string_view line, std::string& out) {
    const std::size_t equals = line.find('=');
    const auto name = equals == std::string_view::npos ? std::nullopt : env_assignment_name(line.substr(0, equals));
    if (!name || !masked(*name)) {
      out.append(line);
      return;
    }
    const bool carriage_return = line.ends_with('\r');
    const std::string_view value = line.substr(equals + 1, line.size() - equals - 1 - (carriage_return ? 1 : 0));
    out.append(line.substr(0, equals + 1));
    if (!core::trim_white_space(value).empty()) out.append(kMaskedSecret);
    if (carriage_return) out += '\r';
  });
}

// netrc's words that start an entry or a field; the value after "password"
// or "account" is the secret. A line that begins with another word is no
// part of a netrc file.
constexpr std::array<std::string_view, 6> kNetrcWords = {"machine", "default", "login", "password", "account", "macdef"};
constexpr std::array<std::string_view, 2> kNetrcSecretWords = {"password", "account"};

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Each line that reads as netrc's, with the values of its secret words masked.
std::string mask_netrc_passwords(std::string_view text) {
  return rewrite_lines(text, [](std::string_view line, std::string& out) {
    bool first = true, netrc_line = false, mask_next = false;
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t blank = at;
      while (at < line.size() && is_white_space(line[at])) ++at;
      out.append(line.substr(blank, at - blank));
      const std::size_t word_start = at;
      while (at < line.size() && !is_white_space(line[at])) ++at;
      const std::string_view word = line.substr(word_start, at - word_start);
      if (word.empty()) break;
      if (first) netrc_line = is_one_of(kNetrcWords, word);
      first = false;
      out.append(mask_next ? kMaskedSecret : word);
      mask_next = !mask_next && netrc_line && is_one_of(kNetrcSecretWords, word);
    }
  });
}

bool is_scheme_char(char c) { return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// The user information of the URL whose "://" begins at `separator`, masked
// ("scheme://user:pass@host/..." -> "scheme://****@host/..."); its
// authority ends at one of `ends`. Where the authority ends, after masking.
std::size_t mask_user_information_at(std::string& text, std::size_t separator, std::string_view ends) {
  const std::size_t authority = separator + 3;
  const std::size_t authority_end = std::min(text.find_first_of(ends, authority), text.size());
  const std::size_t at = text.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
  if (at == std::string::npos || at < authority) return authority_end;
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

std::string mask_env_file_values(std::string_view text) {
  return secret_filters::mask_assignments(text, [](std::string_view) { return true; });
}

std::optional<std::string> screened_for_model(std::string_view text, ModelText kind) {
  if (core::holds_private_key_block(text)) return std::nullopt;
  switch (kind) {
    case ModelText::document:
      return std::string(text);
    case ModelText::env_file:
      return mask_env_file_values(text);
    case ModelText::command_output:
      return secret_filters::mask_url_user_information_in_text(secret_filters::mask_netrc_passwords(
          secret_filters::mask_assignments(text, [](std::string_view name) { return is_secret_env_var(name); })));
  }
  return std::string(text);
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
