#pragma once
// The one test every text learning would write passes first (a note's new
// content, an episode summary, a dictionary term): does it hold a credential?
// It judges values by their shape and their place, not words nearby:
// "按 token 计费", "忘记密码的找回流程" or a Feishu document's link is ordinary
// work, "密碼：Tw2024!x" or a key is not. Pure; linear in the text.
#include <string_view>

namespace orvane::total_recall::learning {

// True for: a token or key in a known issuer's format (model and payment API
// keys, code-hosting and chat-workspace tokens, cloud access keys, JWTs, a
// "Bearer" credential, a private key block); a value after a label of a
// password, PIN, token, secret, key or verification code, in prose, in an
// assignment or in a table (secret_labels.h); a link's password, a bot
// webhook's key or a secret query parameter; a card number of an issuer's
// range or a mainland ID number, unless the line calls it an order number or
// a date; a long random-looking string outside links and published keys.
// Also when any of these appears inside a base64 run, or in a known format
// once the lines are joined (a key broken over two lines).
bool contains_sensitive_text(std::string_view text);

}  // namespace orvane::total_recall::learning
