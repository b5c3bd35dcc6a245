#include "total_recall/learning/credential_words.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/text.h"

namespace orvane::total_recall::learning {

namespace credential_words {

constexpr std::array<std::string_view, 7> kWords = {"password", "passwd", "token", "apikey",
                                                     "api_key",  "api-key", "secret"};
// Payment and model API secret keys (both forms), code-hosting personal
// access tokens, chat-workspace tokens.
constexpr std::array<std::string_view, 4> kTokenPrefixes = {"sk_", "sk-", "ghp_", "xox"};
constexpr std::array<std::string_view, 7> kChineseWords = {"验证码", "密码", "密钥", "私钥", "口令", "令牌", "账号凭证"};

std::string without_white_space(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (const char32_t c : core::decode_chars(text)) {
    if (!core::is_white_space(c)) core::append_utf8(compact, c);
  }
  return compact;
}

}  // namespace credential_words

bool names_a_credential(std::string_view text) {
  using namespace credential_words;
  const std::string compact = without_white_space(text);
  const std::string lower = core::unicode_lower(compact);
  const auto contains = [](const std::string& in) { return [&in](std::string_view word) { return in.contains(word); }; };
  return std::ranges::any_of(kWords, contains(lower)) ||
         std::ranges::any_of(kTokenPrefixes, [&](std::string_view prefix) { return lower.starts_with(prefix); }) ||
         std::ranges::any_of(kChineseWords, contains(compact));
}

}  // namespace orvane::total_recall::learning
