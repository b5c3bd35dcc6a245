#pragma once
// Labelled secrets: a value given after a label that names a password, a
// token or key, or a one-time, login, backup or recovery code ("邮箱密码是：…",
// "password is …", "DB_PASSWORD=…", "验证码 384912 五分钟内有效", "backup
// codes: 4829-1734"); a value of a value's look anywhere later in the
// label's clause, whatever verb stands between ("密码改成 …", "I set the
// password to …"); or one in a column or row of a Markdown table that such a
// label heads. The label alone ("忘记密码的找回流程", "按 token 计费") holds
// no secret, nor a name in its clause ("token：Bearer 方式", "RSA-2048",
// "newPassword", "/home/dev"). Pure.
#include <optional>
#include <string_view>

namespace orvane::total_recall::learning::secret_labels {

enum class SecretKind {
  password,  // passwords, passphrases, PINs: four characters make one
  token,     // tokens, secrets, credentials: six or more
  key,       // "<something> key" names: only a value shaped like a key
  code,      // one-time and backup codes: four to eight letters and digits with a digit, maybe grouped
};

// The kind a setting, field or column named `name` holds, by the last word
// of the name ("DB_PASSWORD", "AppSecret", "api key", "PGPASSWORD",
// "backup codes"; not "tokenizer", "secretName", "max_tokens" or a public
// key's "PublicKey"); nothing for any other name.
std::optional<SecretKind> secret_kind_of_name(std::string_view name);

// Whether `value`, written for a label of `kind`, is one rather than a
// placeholder, a describing word or too short for its kind.
bool is_secret_value(SecretKind kind, std::string_view value);

// Whether `value`, anywhere in a clause that names a secret of `kind`, has
// the look of one: letters with digits or signs, digits alone or mixed
// capitals, naming nothing ("Xk9#mP2q", not "VPN", "RSA-2048" or "newPassword").
bool looks_like_value(SecretKind kind, std::string_view value);

// Whether `value`, where only a password goes (a link's user information,
// a command's password flag), is one rather than a placeholder: no word or
// code reading is left to it.
bool is_given_password(std::string_view value);

bool holds_labelled_secret(std::string_view text);

}  // namespace orvane::total_recall::learning::secret_labels
