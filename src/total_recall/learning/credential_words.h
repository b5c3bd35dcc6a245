#pragma once
// The dictionary's own floor for sensitive text: a text that names a
// password, token or secret, or starts as the services' secret tokens start,
// is never a dictionary term, claim or reason, whatever follows the word
// ("忘记密码的找回流程" included). Pure.
#include <string_view>

namespace orvane::total_recall::learning {

// True when the text with its white space removed, in lower case, contains
// "password", "passwd", "token", "apikey", "api_key", "api-key" or "secret",
// begins with "sk_", "sk-", "ghp_" or "xox", or (in its own letter case)
// contains "验证码", "密码", "密钥", "私钥", "口令", "令牌" or "账号凭证".
bool names_a_credential(std::string_view text);

}  // namespace orvane::total_recall::learning
