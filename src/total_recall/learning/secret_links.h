#pragma once
// Links in a text, and the credentials a link can carry: a password in its
// user information ("postgresql://app:…@db/…", "redis://:…@cache"), a bot
// webhook's key, or a secret-named query parameter's value. The rest of a
// link (a document's id in its path) is the address of something, never a
// secret. Pure.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::total_recall::learning::secret_links {

struct Span {
  std::size_t begin;
  std::size_t end;
};

// The links of `text`: with a scheme, or a host name followed by a path.
std::vector<Span> link_spans(std::string_view text);

bool link_holds_secret(std::string_view link);

// Whether `link` is a bot's or a chat's webhook (Slack, Discord, Feishu,
// WeCom, Telegram, ...), whose path carries its only credential.
bool is_webhook_link(std::string_view link);

// `text` with every span blanked out, its length and lines kept.
std::string blanked(std::string_view text, const std::vector<Span>& spans);

}  // namespace orvane::total_recall::learning::secret_links
