/*
 * Tells what part a word plays near a possible credential by looking it up in fixed tables. Latin
 * words are compared whole, except the long ones that may end a variable's name, and in lower
 * case, as no case is folded here. Han text has no blanks to cut it at, so it is tested at its
 * start or its end, and lengths are UTF-8 bytes. Tables overlap ("token" is a credential word and
 * a unit, "reset" a usage word and a connector), so the answers do not exclude one another and the
 * caller must weigh them. Nothing here keeps state.
 */
#include "total_recall/learning/masking_words.h"

#include <algorithm>
#include <array>
#include <span>

namespace orvane::total_recall::learning::masking_words {

namespace {

template <std::size_t N>
bool among(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::ranges::find(words, word) != words.end();
}

// An empty entry would match any text, so a table's stated size must equal the number of its
// words: std::array fills the places left over with empty views.
template <std::size_t N>
bool starts_with_one(const std::array<std::string_view, N>& words, std::string_view text) {
  return std::ranges::any_of(words, [&](std::string_view word) { return text.starts_with(word); });
}

// Whole words, so a plural counts when it is listed itself: "secrets" is here, while "tokens"
// stands among the units.
constexpr std::array<std::string_view, 34> kLatinCredentialWords{
    "password", "passwords", "passwd",  "pwd",         "pw",       "pass",      "passcode",  "passphrase",
    "token",    "secret",    "secrets", "apikey",      "key",      "pin",       "code",      "codes",
    "otp",      "credential", "credentials", "passport", "ssn",   "pincode",   "ak",        "sk",
    "accesskey", "secretkey", "wifi",   "wlan",        "psk",      "hkid",      "iban",      "mfa",
    "auth",     "authorization"};

// Longer words that end the name of a variable or a field ("PGPASSWORD", "appsecret").
constexpr std::array<std::string_view, 7> kLongCredentialWords{"password", "passwd", "secret", "token", "apikey",
                                                               "passphrase", "passcode"};

// The dictionary's words, their traditional forms, and the codes and
// numbers people keep as secrets.
constexpr std::array<std::string_view, 40> kCjkCredentialWords{
    "暗号", "提取码", "取件码", "付款码",
    "账号凭证", "验证码", "驗證碼", "校验码", "动态码", "授权码", "激活码", "安全码", "门禁码", "开门码",
    "身份证",   "身份證", "证件号", "密码",   "密碼",   "密钥",   "密鑰",   "私钥",   "私鑰",   "秘钥",
    "口令",     "令牌",   "凭证",   "憑證",   "门禁",   "护照",   "護照",   "通行证", "卡号",   "银行卡",
    "暗码",     "登录码", "备用码", "恢复码", "助记词", "热点"};

// Read as prefixes of the text after a credential word, so a short entry covers its compounds: "数"
// also takes "数量".
constexpr std::array<std::string_view, 47> kCjkUsageWords{
    "门锁", "锁", "箱", "柜", "学", "管理", "输入", "框", "策略", "规则", "强度", "复杂度", "长度", "位数", "格式",
    "类型", "算法", "重置", "找回", "错误", "过期", "有效期", "刷新", "轮换", "校验", "登录", "生成", "数", "用量",
    "消耗", "计费", "上限", "限制", "统计", "预算", "窗口", "体系", "系统", "模块", "服务", "页面", "字段", "功能",
    "接口", "配额", "解析", "中间件"};

// A label after a credential word, after what may stand between ("号码是", "我改成").
constexpr std::array<std::string_view, 10> kCjkLabelLeads{"号码", "号", "我", "已经", "已", "也", "就", "都", "又", "被"};
// "重置成" begins with the usage word "重置"; names_another_thing_in_cjk relies on this table to tell
// the two apart.
constexpr std::array<std::string_view, 22> kCjkStrongLabels{
    "重置成", "重置为", "重置為", "改成", "改为", "改為", "设成", "设为", "設為", "設成", "设置为", "设置成", "設置為",
    "换成", "換成", "更新为", "更新成", "变成", "变为", "設定為", "定为", "定成"};
constexpr std::array<std::string_view, 3> kCjkSoftLabels{"是", "为", "為"};
constexpr std::array<std::string_view, 10> kCjkHandOverLabels{"发你", "发给你", "給你", "给你", "如下", "在下一行",
                                                              "在下面", "见下", "見下", "在这"};
constexpr std::array<std::string_view, 3> kLatinHandOverWords{"below", "follows", "here"};
// Several of these are usage words too. There the start of the text after a credential word is
// tested, here the end of the text before a number.
constexpr std::array<std::string_view, 10> kCjkMeasureLabels{"上限", "限制", "返回", "用量", "消耗", "配额", "超时",
                                                             "长度", "有效期", "数"};

constexpr std::array<std::string_view, 48> kLatinUsageWords{
    "quota", "service", "flow", "module", "middleware", "parsing",
    "count", "counts",   "usage",  "used",    "limit",   "limits",  "budget",    "refresh", "refreshed",
    "expiry", "expired", "expires", "expiration", "type", "length", "format",   "rotation", "bucket",
    "window", "cost",    "costs",  "price",   "pricing", "per",     "arn",       "manager", "store",
    "vault",  "field",   "policy", "rule",    "rules",   "strength", "reset",    "review",  "reviews",
    "style",  "base",    "coverage", "freeze", "owners", "generation"};

constexpr std::array<std::string_view, 26> kLatinQualifiers{
    "error",   "status", "exit",   "return",  "response", "http",   "source",    "country",   "zip",
    "postal",  "area",   "qr",     "bar",     "primary",  "foreign", "sort",     "partition", "hash",
    "hot",     "shortcut", "cache", "map",    "unique",   "composite", "idempotency", "cursor"};

// "below" and "here" are hand-over words as well, so a caller that treats those differently has to
// ask is_latin_hand_over_word too.
constexpr std::array<std::string_view, 50> kConnectorWords{
    "bearer", "basic",
    "is",    "are",  "was",  "were", "be",    "been",   "now",     "to",    "set",    "changed", "change", "the",
    "a",     "an",   "new",  "my",   "our",   "your",   "his",     "her",   "its",    "it",      "this",   "that",
    "here",  "here's", "it's", "as", "below", "above", "updated", "reset", "becomes", "became",  "will",   "has",
    "have",  "still", "just", "also", "and",  "i",      "we",      "you",   "for",    "of",      "in",     "at"};

constexpr std::array<std::string_view, 7> kLatinErrorLabels{"error", "errno", "status", "http", "exit", "err",
                                                            "errcode"};

constexpr std::array<std::string_view, 9> kCjkErrorLabels{"错误码", "状态码", "返回码", "错误代码", "退出码",
                                                          "响应码", "错误号", "报错", "错误"};

constexpr std::array<std::string_view, 52> kLatinUnits{
    "ms",    "s",      "sec",     "secs",   "second", "seconds", "min",   "mins",   "minute", "minutes", "h",
    "hour",  "hours",  "day",     "days",   "kb",     "mb",      "gb",    "tb",     "kib",    "mib",     "gib",
    "byte",  "bytes",  "px",      "pt",     "%",      "tokens",  "token", "items",  "files",  "lines",   "tests",
    "times", "requests", "users", "rows",   "chars",  "characters", "words", "bits", "bit",  "cores",   "threads",
    "steps", "x",      "fps",     "hz",     "khz",    "mhz",     "ghz",   "qps"};

constexpr std::array<std::string_view, 22> kLatinReferenceLabels{
    "line", "lines", "pr", "issue", "port", "page", "row", "column", "col", "step", "build", "ticket",
    "job",  "run",   "item", "chapter", "section", "room", "floor", "round", "order", "tracking"};

constexpr std::array<std::string_view, 12> kCjkReferenceLabels{"订单号", "单号", "快递", "运单", "物流", "订单",
                                                               "第", "端口", "工单", "编号", "韵达", "顺丰"};

constexpr std::array<std::string_view, 45> kCjkUnits{
    "美元", "欧元", "日元", "港币", "人民币", "英镑", "个", "条", "次", "张", "位", "字", "行", "秒", "分钟", "小时", "天", "年", "月", "日", "元", "块", "人", "台", "页", "倍",
    "毫秒", "兆", "像素", "度", "周", "项", "处", "份", "轮", "批", "帧", "核", "篇", "遍", "步", "层", "列", "万", "亿"};

}  // namespace

bool is_latin_credential_word(std::string_view lower) { return among(kLatinCredentialWords, lower); }

// Short words such as "key" are left out of this table because ordinary words end in them:
// "monkey" would count. The text must be in lower case, "pgpassword" for PGPASSWORD.
bool ends_with_long_credential_word(std::string_view compact) {
  return std::ranges::any_of(kLongCredentialWords, [&](std::string_view word) { return compact.ends_with(word); });
}

// The first entry that fits wins, so a longer word must stand before its own prefix: "门禁码" comes
// before "门禁" and gives 9 bytes, not 6. A word further into the text is not found; the caller has
// to pass the text from there on.
std::size_t cjk_credential_word_at(std::string_view cjk) {
  for (const std::string_view word : kCjkCredentialWords) {
    if (cjk.starts_with(word)) return word.size();
  }
  return 0;
}

namespace {

// Takes off at most two leads, one a round: "号码我改成" becomes "我改成", then "改成". Within a round the
// first fit wins, so "号码" must stand before "号", or "号码是" would be left as "码是", which is no
// label. A third lead stays and hides the label behind it.
std::string_view after_leads(std::string_view rest) {
  for (int round = 0; round < 2; ++round) {
    for (const std::string_view lead : kCjkLabelLeads) {
      if (rest.starts_with(lead)) {
        rest.remove_prefix(lead.size());
        break;
      }
    }
  }
  return rest;
}

// The bytes of the first word that starts the text. As no entry is empty, 0 can only mean that
// none does.
std::size_t prefix_among(std::span<const std::string_view> words, std::string_view text) {
  for (const std::string_view word : words) {
    if (text.starts_with(word)) return word.size();
  }
  return 0;
}

}  // namespace

// Tries the text as it stands, then without its leads: "号码是12" fits nothing at first, then "是12"
// makes it soft. Empty text gives none. The labels line_end and beside are never returned here,
// since they depend on more than the Han text that follows.
Label cjk_label_at(std::string_view rest) {
  for (const std::string_view text : {rest, after_leads(rest)}) {
    if (prefix_among(kCjkStrongLabels, text) > 0) return Label::strong;
    if (prefix_among(kCjkHandOverLabels, text) > 0) return Label::hand_over;
    if (prefix_among(kCjkSoftLabels, text) > 0) return Label::soft;
  }
  return Label::none;
}

// Takes off the leads, then at most one word of each group in the order listed, then a closing
// "了", and asks whether anything is left. "我改成了" goes to "改成了", "了" and nothing, so it is true;
// "改成新的" leaves "新的" and is false. Empty text and leads alone are true as well.
bool is_cjk_label_only(std::string_view cjk) {
  std::string_view rest = after_leads(cjk);
  for (const std::span<const std::string_view> words : {std::span<const std::string_view>(kCjkHandOverLabels),
                                                        std::span<const std::string_view>(kCjkStrongLabels),
                                                        std::span<const std::string_view>(kCjkSoftLabels)}) {
    rest.remove_prefix(prefix_among(words, rest));
  }
  if (rest.starts_with("了")) rest.remove_prefix(std::string_view("了").size());
  return rest.empty();
}

bool is_latin_hand_over_word(std::string_view lower) { return among(kLatinHandOverWords, lower); }

// "重置流程" after a credential word starts with a usage word and has no label, so it is true. "重置成"
// starts with the same usage word but is a strong label, so a value follows and it is false.
bool names_another_thing_in_cjk(std::string_view rest) {
  return starts_with_cjk_usage_word(rest) && cjk_label_at(rest) != Label::strong;
}

// Endings are enough, so "调用次数" counts through "数".
bool ends_with_cjk_measure_label(std::string_view cjk) {
  return std::ranges::any_of(kCjkMeasureLabels, [&](std::string_view label) { return cjk.ends_with(label); });
}

bool is_latin_usage_word(std::string_view lower) { return among(kLatinUsageWords, lower); }
bool starts_with_cjk_usage_word(std::string_view cjk) { return starts_with_one(kCjkUsageWords, cjk); }
bool is_latin_qualifier(std::string_view lower) { return among(kLatinQualifiers, lower); }
bool is_connector_word(std::string_view lower) { return among(kConnectorWords, lower); }
bool is_latin_error_label(std::string_view lower) { return among(kLatinErrorLabels, lower); }

// The label has to be the last thing in the text: "返回错误码" counts, "错误码是" does not.
bool ends_with_cjk_error_label(std::string_view cjk) {
  return std::ranges::any_of(kCjkErrorLabels, [&](std::string_view label) { return cjk.ends_with(label); });
}

bool is_latin_reference_label(std::string_view lower) { return among(kLatinReferenceLabels, lower); }

// Compounds count through their ending: "快递单号" fits "单号" without an entry of its own.
bool ends_with_cjk_reference_label(std::string_view cjk) {
  return std::ranges::any_of(kCjkReferenceLabels, [&](std::string_view label) { return cjk.ends_with(label); });
}

bool is_latin_unit(std::string_view lower) { return among(kLatinUnits, lower); }
// What follows the unit does not matter: "分钟后" counts through "分钟".
bool starts_with_cjk_unit(std::string_view cjk) { return starts_with_one(kCjkUnits, cjk); }

}  // namespace orvane::total_recall::learning::masking_words
