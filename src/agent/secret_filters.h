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

// The one check of every text a tool hands the model (a file read_file
// shows, what a command printed), by what the text holds, not where it comes
// from. None when it holds a private key (core::holds_private_key_block),
// which no tool shows; else the text with these masked as "****": every key
// in an issuer's own format wherever it stands (sk_live_..., gho_...,
// shpat_..., AKIA...; total_recall's issuer table), a bot's or a chat's
// webhook link's path (hooks.slack.com, discord.com/api/webhooks, ...), a
// line that is nothing but a key's body (an AWS secret's 40 characters, a
// PEM or OpenSSH body line), the value of an assignment ("NAME=value",
// "export NAME=value", "name = value", "name: value", JSON's "name":
// "value" also inside a line) whose name carries a credential (a password,
// pass, pwd, secret, token, key or auth word of the name in any case and
// layout, or is_secret_env_var) when the value reads as a secret (not code
// such as get_token() or newPassword, not a reference, a path, a number
// such as 12 or a setting's word), netrc's passwords and accounts in a netrc
// entry ("machine host login me password value", also over several lines)
// and the user information of URLs ("postgres://me:pass@db/app"). Other
// lines come back as they are.
std::optional<std::string> screened_for_model(std::string_view text);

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
