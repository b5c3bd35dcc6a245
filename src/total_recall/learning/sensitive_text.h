#pragma once
// The one test every text learning would write passes first (a note's new
// content, an episode summary, a dictionary term): does it hold a credential?
// It looks for values, not words: "按 token 计费" or "忘记密码的找回流程" is
// ordinary work, "密碼：Tw2024!x" or a key is not. Pure; linear in the text.
#include <string_view>

namespace orvane::total_recall::learning {

// True for: a token or key in a known issuer's format (model and payment API
// keys, code-hosting and chat-workspace tokens, cloud access keys, JWTs, a
// "Bearer" credential, a private key block, a KEY=value assignment); a value
// after a password, PIN, 密码, 密碼 or 口令 label; a card number that passes
// the Luhn check; a long random-looking string. Also when any of these
// appears once the lines are joined (a key broken over two lines) or inside
// a base64 run.
bool contains_sensitive_text(std::string_view text);

}  // namespace orvane::total_recall::learning
