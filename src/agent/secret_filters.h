#pragma once
// Credentials and code-injection vectors kept away from models and from
// outgoing requests: masking of secret values in a JSON document, the
// sensitive-name test for headers, query parameters and members, and the
// environment variables a command may not set. Pure; any thread may call.
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace orvane::agent {

inline constexpr std::string_view kMaskedSecret = "****";

// Every non-empty string under a member whose lower-cased name holds a
// secret word ("api_key", "token", "password", ...) becomes "****"; objects
// and arrays under such names are walked into. Every string that is a URL
// with user information ("http://user:pass@host") has that part masked.
void redact_secret_values(json::Value& value);

// A project's environment file (core::is_env_file_name) with the value of every assignment ("NAME=value",
// "export NAME=value") masked as a configuration's secrets are; names,
// comments and blank lines as they are.
std::string mask_env_file_values(std::string_view text);

// What a tool hands the model of a text, by where the text comes from.
enum class ModelText {
  document,        // a file of the user's, shown as it is (edit_file matches its text)
  env_file,        // a project's environment file: every value masked (mask_env_file_values)
  command_output,  // what a command printed, which may be any file: the values that name a credential masked
};
// None when the text holds a private key (core::holds_private_key_block),
// which no tool shows; else the text as the model may see it. In a
// command's output the masked values are those of assignments ("NAME=value",
// "export NAME=value", "name = value") whose name carries a credential
// (is_secret_env_var), netrc's passwords ("machine host login me password
// value", also over several lines) and the user information of URLs
// ("postgres://me:pass@db/app").
std::optional<std::string> screened_for_model(std::string_view text, ModelText kind);

// Trimmed, ASCII lower-cased, "-" and "." as "_": holds a credential word, or is "token".
bool is_sensitive_field_name(std::string_view name);
bool json_has_sensitive_key(const json::Value& value);

// Variables that carry a credential (compared in ASCII upper case): a
// sensitive field name, a name ending in _KEY, _TOKEN, _SECRET, _PASSWORD or
// _PASSWD or holding SECRET, and the providers' keys named otherwise. No
// child of the application inherits one.
bool is_secret_env_var(std::string_view name);

// Variables that change which program runs or inject code (compared in ASCII upper case).
bool is_blocked_env_var(std::string_view name);
// The first blocked variable among the command's leading NAME=value tokens, as written.
std::optional<std::string> find_blocked_env_assignment(std::string_view command);

}  // namespace orvane::agent
