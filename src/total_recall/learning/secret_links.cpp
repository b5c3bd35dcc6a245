#include "total_recall/learning/secret_links.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>

#include "core/text.h"

#include "total_recall/learning/secret_labels.h"
#include "total_recall/learning/secret_scan.h"
#include "total_recall/learning/secret_values.h"

namespace orvane::total_recall::learning::secret_links {

namespace {

// Bots that post to a group by a link whose key is their only credential.
struct Webhook {
  std::string_view service;
  std::string_view pattern;  // after the scheme
};
constexpr std::array<Webhook, 9> kWebhooks = {{
    {"Telegram bot", R"(api\.telegram\.org/(?:file/)?bot[0-9]{5,}:[A-Za-z0-9_-]{30,})"},
    {"ServerChan", R"(sctapi\.ftqq\.com/SCT[A-Za-z0-9]{16,}\.send)"},
    {"Bark", R"(api\.day\.app/[A-Za-z0-9]{16,}/)"},
    {"WeCom group bot", R"(qyapi\.weixin\.qq\.com/cgi-bin/webhook/send\?(?:[^#]*&)?key=[A-Za-z0-9-]{16,})"},
    {"Feishu bot", R"(open\.feishu\.cn/open-apis/bot/v2/hook/[A-Za-z0-9-]{16,})"},
    {"Lark bot", R"(open\.larksuite\.com/open-apis/bot/v2/hook/[A-Za-z0-9-]{16,})"},
    {"DingTalk robot", R"(oapi\.dingtalk\.com/robot/send\?(?:[^#]*&)?access_token=[A-Za-z0-9]{16,})"},
    {"Slack webhook", R"(hooks\.slack\.com/services/[A-Za-z0-9]+/[A-Za-z0-9]+/[A-Za-z0-9]{16,})"},
    {"Discord webhook", R"(discord(?:app)?\.com/api/webhooks/[0-9]+/[A-Za-z0-9_-]{30,})"},
}};

const RE2& webhook() {
  static const RE2 pattern([] {
    std::string alternatives;
    for (const Webhook& hook : kWebhooks) alternatives += (alternatives.empty() ? "(?:" : "|(?:") + std::string(hook.pattern) + ")";
    return "(?i)^(?:[a-z]+://)?(?:" + alternatives + ")";
  }());
  return pattern;
}

// The characters a link is written with (RFC 3986), less the brackets and
// quotes that close it in prose.
constexpr std::string_view kLinkCharacters = R"([A-Za-z0-9\-._~:/?#@!$&*+,;=%^\[\]])";

const RE2& link() {
  static const RE2 pattern(std::string(R"((?i)\b[a-z][a-z0-9+.-]{1,15}://)") + std::string(kLinkCharacters) +
                           "+|" + R"(\b(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z]{2,}(?::[0-9]+)?/)" +
                           std::string(kLinkCharacters) + "*");
  return pattern;
}

// The password of "scheme://user:password@host". People paste passwords
// unescaped, so one holding "/", "?", "#" or "@" still ends at the "@"
// before the host, unless what stands there reads as a port and a path.
bool has_password(std::string_view link) {
  const std::size_t scheme_end = link.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const std::string_view rest = link.substr(scheme_end + 3);
  // The last "@" a host follows: the password may hold "@" too.
  std::string_view user_info;
  for (std::size_t at = rest.rfind('@'); at != std::string_view::npos; at = at ? rest.rfind('@', at - 1) : rest.npos) {
    if (RE2::PartialMatch(rest.substr(at + 1), R"(^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?:[:/?#]|$))")) {
      user_info = rest.substr(0, at);
      break;
    }
  }
  const std::size_t colon = user_info.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view user = user_info.substr(0, colon), password = user_info.substr(colon + 1);
  if (user.find_first_of("/?#") != std::string_view::npos || RE2::PartialMatch(password, R"(^[0-9]+/)")) return false;
  return secret_labels::is_given_password(password);
}

// Signed links' signatures: whoever has the link has the object until it expires.
constexpr std::array<std::string_view, 7> kSignatureParameters = {
    "signature", "sig", "sign", "x-amz-signature", "x-goog-signature", "q-signature", "x-oss-signature"};

bool is_signature_parameter(std::string_view name) {
  return std::ranges::find(kSignatureParameters, core::ascii_lower(name)) != kSignatureParameters.end();
}

bool has_secret_parameter(std::string_view link) {
  const std::size_t question = link.find('?');
  if (question == std::string_view::npos) return false;
  // Read past a "#": a pasted password keeps its "#" ("password=Ab#2024xy"),
  // and what follows a fragment's "#" is judged as a parameter would be.
  const std::string_view query = link.substr(question + 1);
  for (std::size_t start = 0; start <= query.size();) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view parameter = query.substr(start, end - start);
    start = end + 1;
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = parameter.substr(0, equals), value = parameter.substr(equals + 1);
    const auto kind = is_signature_parameter(name) ? secret_labels::SecretKind::token : secret_labels::secret_kind_of_name(name);
    if (kind && secret_labels::is_secret_value(*kind, value)) return true;
  }
  return false;
}

}  // namespace

std::vector<Span> link_spans(std::string_view text) {
  std::vector<Span> spans;
  secret_scan::any_match(text, link(), [&](const re2::StringPiece* groups) {
    const std::size_t begin = secret_scan::offset_in(text, groups[0]);
    spans.push_back({begin, begin + groups[0].size()});
    return false;
  });
  return spans;
}

bool link_holds_secret(std::string_view link) {
  return has_password(link) || is_webhook_link(link) || has_secret_parameter(link);
}

bool is_webhook_link(std::string_view link) { return RE2::PartialMatch(link, webhook()); }

std::string blanked(std::string_view text, const std::vector<Span>& spans) {
  std::string out(text);
  for (const Span& span : spans) {
    for (std::size_t i = span.begin; i < span.end; ++i) out[i] = out[i] == '\n' ? '\n' : ' ';
  }
  return out;
}

}  // namespace orvane::total_recall::learning::secret_links
