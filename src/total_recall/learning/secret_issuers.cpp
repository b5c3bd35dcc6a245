/*
 * Recognises two families of text by shape alone: secrets in a known format, and public material
 * that could be mistaken for one. Each family is a table whose rows are joined into one RE2
 * pattern, compiled on first use and kept. The secret table answers only yes or no, while the
 * published table yields positions. The two are not combined here: a caller that wants published
 * material ignored has to apply the spans itself before asking about secrets.
 */
#include "total_recall/learning/secret_issuers.h"

#include <re2/re2.h>

#include <array>
#include <string>

#include "total_recall/learning/secret_scan.h"

namespace orvane::total_recall::learning::secret_issuers {

namespace {

// Only the pattern reaches the regular expression; what names the row for a reader. Matches are
// read as a whole, so a row's groups are written as non-capturing.
struct Form {
  std::string_view what;
  std::string_view pattern;
};

// Each is specific enough to need no label: a prefix of the issuer's and
// the length it mints, in the letters it mints (lower-case hex included).
constexpr std::array<Form, 33> kIssuedSecrets = {{
    {"a private key block", R"(-----BEGIN (?:[A-Z0-9]+ )*PRIVATE KEY(?: BLOCK)?-----)"},
    {"a JWT", R"(\beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,})"},
    {"a Bearer credential", R"((?i:\bbearer\s+[A-Za-z0-9._~+/=-]{16,}))"},
    {"AWS access key ids", R"(\b(?:AKIA|ASIA|AGPA|AIDA|AROA)[A-Z0-9]{16}\b)"},
    {"Google API keys", R"(\bAIza[0-9A-Za-z_-]{35})"},
    {"Google OAuth client secrets", R"(\bGOCSPX-[A-Za-z0-9_-]{28}\b)"},
    {"Google OAuth access tokens", R"(\bya29\.[A-Za-z0-9_-]{20,})"},
    {"GitHub fine-grained tokens", R"(\bgithub_pat_[A-Za-z0-9_]{22,})"},
    {"GitHub tokens", R"(\bgh[pousr]_[A-Za-z0-9]{20,})"},
    {"GitLab tokens", R"(\bgl(?:pat|dt|rt|ptt)-[A-Za-z0-9_-]{20,})"},
    {"Slack tokens", R"(\bxox[abposre]-[A-Za-z0-9-]{10,})"},
    {"payment and model API secret keys", R"(\b[sr]k[-_][A-Za-z0-9_-]{16,})"},
    {"Hugging Face tokens", R"(\bhf_[A-Za-z0-9]{30,})"},
    {"npm tokens", R"(\bnpm_[A-Za-z0-9]{36})"},
    {"PyPI tokens", R"(\bpypi-AgE[A-Za-z0-9_-]{50,})"},
    {"Mailgun keys", R"(\bkey-[0-9a-z]{32}\b)"},
    {"SendGrid keys", R"(\bSG\.[A-Za-z0-9_-]{22}\.[A-Za-z0-9_-]{43}\b)"},
    {"Twilio API keys", R"(\bSK[0-9a-fA-F]{32}\b)"},
    {"Shopify tokens", R"(\bshp(?:at|ss|ca|pa)_[a-fA-F0-9]{32}\b)"},
    {"Postman keys", R"(\bPMAK-[a-f0-9]{24}-[a-f0-9]{34}\b)"},
    {"DigitalOcean tokens", R"(\bdo[opr]_v1_[a-f0-9]{64}\b)"},
    {"Databricks tokens", R"(\bdapi[a-f0-9]{32}\b)"},
    {"Linear keys", R"(\blin_api_[A-Za-z0-9]{40}\b)"},
    {"Notion tokens", R"(\b(?:ntn|secret)_[A-Za-z0-9]{40,}\b)"},
    {"Figma tokens", R"(\bfigd_[A-Za-z0-9_-]{40,})"},
    {"Grafana service account tokens", R"(\bglsa_[A-Za-z0-9]{32}_[a-f0-9]{8}\b)"},
    {"New Relic keys", R"(\bNRAK-[A-Z0-9]{27}\b)"},
    {"Atlassian tokens", R"(\bATATT3[A-Za-z0-9_=-]{50,})"},
    {"Alibaba Cloud AccessKey ids", R"(\bLTAI[A-Za-z0-9]{12,20}\b)"},
    {"Tencent Cloud SecretIds", R"(\bAKID[A-Za-z0-9]{32}\b)"},
    {"Volcengine AccessKey ids", R"(\bAKLT[A-Za-z0-9_-]{20,})"},
    {"Zhipu API keys", R"(\b[a-f0-9]{32}\.[A-Za-z0-9]{16}\b)"},
    {"Telegram bot tokens", R"(\b[0-9]{8,10}:AA[A-Za-z0-9_-]{33}\b)"},
}};

// Made to be shown: whatever random look they have is no secret.
constexpr std::array<Form, 10> kPublished = {{
    {"certificates, public keys and signatures in armour",
     R"((?s:-----BEGIN (?:[A-Z0-9]+ )*(?:CERTIFICATE|PUBLIC KEY(?: BLOCK)?|CERTIFICATE REQUEST|SIGNATURE)-----.*?-----END [A-Z0-9 ]+-----))"},
    {"SSH public keys", R"(\b(?:ssh-(?:rsa|dss|ed25519)|ecdsa-sha2-nistp[0-9]+|sk-ssh-ed25519@openssh\.com) AAAA[A-Za-z0-9+/=]+)"},
    {"SSH host-key fingerprints", R"(\bSHA256:[A-Za-z0-9+/]{43}\b|\bMD5:(?:[0-9a-f]{2}:){15}[0-9a-f]{2}\b)"},
    {"package-lock integrity digests", R"(\bsha(?:1|256|384|512)-[A-Za-z0-9+/=]{20,})"},
    {"go.sum hashes", R"(\bh1:[A-Za-z0-9+/]{43}=)"},
    {"a key its clause calls public (WireGuard peers, \"服务端公钥：…\", \"peer public key is …\")",
     R"((?:(?i:\bpublic[ _-]?key|\bpubkey)|公钥|公鑰)[^\n，。；]{0,40}?[A-Za-z0-9+/_-]{32,}={0,2})"},
    {"minisign public keys (\"Ed\" and a key id in base64)", R"(\bRW[A-Za-z0-9+/]{54}(?:[^A-Za-z0-9+/=]|$))"},
    {"Stripe publishable keys", R"(\bpk_(?:live|test)_[A-Za-z0-9]{10,})"},
    {"images, sound, video and fonts as data URIs",
     R"(\bdata:(?:image|audio|video|font)/[A-Za-z0-9.+-]+(?:;[A-Za-z0-9=.+-]+)*;base64,[A-Za-z0-9+/=]+(?:\r?\n[A-Za-z0-9+/=]+)*)"},
    {"a signed message's armour line", R"(-----BEGIN PGP SIGNED MESSAGE-----)"},
}};

// Joins the rows into one alternation: patterns a and b become "(?:a)|(?:b)". The group around
// each row keeps a flag such as (?i), if set inside a row, from reaching the rows after it.
std::string alternatives_of(const auto& forms) {
  std::string alternatives;
  for (const Form& form : forms) alternatives += (alternatives.empty() ? "(?:" : "|(?:") + std::string(form.pattern) + ")";
  return alternatives;
}

// One pattern serves the whole table, so a row RE2 cannot parse, such as one with a lookahead or a
// backreference, spoils them all: PartialMatch then returns false for every text.
const RE2& issued_secret() {
  static const RE2 pattern(alternatives_of(kIssuedSecrets));
  return pattern;
}

// Where two rows match from the same position, the earlier row wins and sets the span's length.
// The armour row stops at the first END line and matches nothing when there is none.
const RE2& published() {
  static const RE2 pattern(alternatives_of(kPublished));
  return pattern;
}

}  // namespace

// The match may start anywhere in the text, so the word boundaries in the rows do the limiting:
// "AKIA" with exactly 16 capitals or digits after it matches as a word of its own, but with 17 it
// does not.
bool holds_issued_secret(std::string_view text) { return RE2::PartialMatch(text, issued_secret()); }

// Spans are byte offsets into text, with end one past the last byte: a go.sum hash of 47
// characters starting at 4 gives {4, 51}. A span covers all that its row consumed, so for a key
// that its clause calls public it includes the label as well as the key. The result is empty when
// nothing matches.
std::vector<secret_links::Span> published_spans(std::string_view text) {
  std::vector<secret_links::Span> spans;
  secret_scan::any_match(text, published(), [&](const re2::StringPiece* groups) {
    const std::size_t begin = secret_scan::offset_in(text, groups[0]);
    spans.push_back({begin, begin + groups[0].size()});
    // Turning each match down keeps the search going, so that it collects every match it is handed
    // instead of stopping at the first.
    return false;
  });
  return spans;
}

}  // namespace orvane::total_recall::learning::secret_issuers
