// The masking rule of notes, summaries and dictionaries: a value is replaced
// by a mark and the text around it kept. In the clause of a word that names a
// credential, before or after it, every token that is neither an ordinary
// word nor a known shape of work text (a version, a date, a model's name, a
// quantity…) goes. Where the word is a label (":", "=", 是, 为, "is", 改成…),
// what follows it is its value: plain words and Han too after ":" or 改成;
// a label that ends its line or hands the value over ("如下", "below")
// reaches the next line. Numbers with a check digit and keys in an issuer's
// format go wherever they stand. A dictionary's lines are entries: each is
// read alone, so a term never reaches the next.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "total_recall/learning/check_digit_numbers.h"
#include "total_recall/learning/masking_shapes.h"
#include "total_recall/learning/masking_tokens.h"
#include "total_recall/learning/masking_units.h"
#include "total_recall/learning/masking_words.h"
#include "total_recall/learning/secret_issuers.h"
#include "total_recall/learning/secret_links.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning {

namespace secret_masking {

using masking_tokens::Kind;
using masking_tokens::Span;
using masking_tokens::Token;
using masking_tokens::has_alphanumeric;
using masking_tokens::tokens_of;
using masking_tokens::with_marks;
using masking_units::Unit;


std::vector<std::string> identifier_parts(std::string_view text) {
  std::vector<std::string> parts(1);
  char before = 0;
  for (const char c : text) {
    const bool lower_to_upper = c >= 'A' && c <= 'Z' && before >= 'a' && before <= 'z';
    if (c == '_' || c == '-' || c == '.' || lower_to_upper) parts.emplace_back();
    if (c != '_' && c != '-' && c != '.') parts.back() += core::ascii_lower(c);
    before = c;
  }
  std::erase_if(parts, [](const std::string& part) { return part.empty(); });
  return parts;
}

// A name of letters ("db_password", "API_KEY", "PGPASSWORD") that names a
// credential; the shortest words ("sk", "pw") only on their own.
bool names_credential(std::string_view identifier) {
  if (!masking_shapes::is_ordinary_word(identifier)) return false;
  const std::vector<std::string> parts = identifier_parts(identifier);
  // "token_type", "TOKEN_TTL_SECONDS", "password_length": what the credential has.
  if (parts.size() > 1 && (masking_words::is_latin_usage_word(parts.back()) ||
                           masking_words::is_latin_unit(parts.back()) || parts.back() == "ttl"))
    return false;
  if (std::ranges::any_of(parts, [&](const std::string& part) {
        return masking_words::is_latin_credential_word(part) && (part.size() > 2 || parts.size() == 1);
      }))
    return true;
  std::string compact;
  for (const std::string& part : parts) compact += part;
  return masking_words::is_latin_credential_word(compact) || masking_words::ends_with_long_credential_word(compact);
}

struct Assignment {
  std::string_view name;
  std::size_t value_at = 0;
};

// An assignment in a token ("key=value", "api_key:value"): its name and where its value starts.
std::optional<Assignment> assignment_in(std::string_view text) {
  std::size_t at = text.find('=');
  if (at == std::string_view::npos) {
    at = text.find(':');
    if (at == std::string_view::npos || text.find("://") != std::string_view::npos) return std::nullopt;
  }
  if (at == 0 || at + 1 >= text.size()) return std::nullopt;
  const std::string_view left = text.substr(0, at);
  if (!std::ranges::all_of(left, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
      }))
    return std::nullopt;
  std::size_t value = at + 1;
  while (value < text.size() && (text[value] == '=' || text[value] == '"' || text[value] == '\'')) ++value;
  if (value >= text.size()) return std::nullopt;
  return Assignment{left, value};
}

// The marks already in a text ("[已隐藏]", "[已隐藏 3]", a trace's
// "***REDACTED***"): a value hidden before.
std::vector<secret_links::Span> mark_spans(std::string_view text) {
  std::vector<secret_links::Span> spans;
  constexpr std::string_view kRedacted = "***REDACTED***";
  for (std::size_t at = text.find(kRedacted); at != std::string_view::npos; at = text.find(kRedacted, at + 1))
    spans.push_back({at, at + kRedacted.size()});
  const std::string_view open = kSecretMark.substr(0, kSecretMark.size() - 1);
  for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at + 1)) {
    const std::size_t close = text.find(']', at);
    if (close == std::string_view::npos || close - at > open.size() + 8) continue;
    spans.push_back({at, close + 1});
  }
  return spans;
}

// Which units lie in published material (certificates, public keys, images…)
// or in a mark: what masking leaves as it is.
std::vector<bool> published_units(std::string_view text, const std::vector<Unit>& units) {
  std::vector<bool> published(units.size(), false);
  std::vector<secret_links::Span> spans = secret_issuers::published_spans(text);
  for (const secret_links::Span& mark : mark_spans(text)) spans.push_back(mark);
  if (spans.empty()) return published;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::size_t end = byte + units[i].written.size();
    published[i] = std::ranges::any_of(spans, [&](const secret_links::Span& s) { return s.begin < end && byte < s.end; });
    byte = end;
  }
  return published;
}

using masking_words::Label;

// The 40-character secret half of a cloud access key pair ("wJalrXUtnFEMI/K7MDENG/…").
bool is_cloud_secret_key(std::string_view text) {
  if (text.size() != 40) return false;
  bool upper = false, lower = false, digit = false;
  for (const char c : text) {
    upper |= c >= 'A' && c <= 'Z';
    lower |= c >= 'a' && c <= 'z';
    digit |= c >= '0' && c <= '9';
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '+') return false;
  }
  return upper && lower && digit;
}

class Masker {
 public:
  Masker(std::vector<Unit> units, std::vector<bool> published, bool entries)
      : units_(std::move(units)), published_(std::move(published)), tokens_(tokens_of(units_)), entries_(entries) {}

  std::vector<Span> spans() {
    spans_ = check_digit_numbers::number_spans(units_);
    // An order's or a parcel's number may pass a card's check.
    std::erase_if(spans_, [&](const Span& span) {
      for (std::size_t k = 0; k < tokens_.size(); ++k) {
        if (tokens_[k].begin <= span.first && span.first < tokens_[k].end) return after_reference_label(k);
      }
      return false;
    });
    for (std::size_t k = 0; k < tokens_.size(); ++k) read(k);
    std::ranges::sort(spans_);
    return spans_;
  }

  const std::vector<Unit>& units() const { return units_; }

 private:
  std::vector<Unit> units_;
  std::vector<bool> published_;
  std::vector<Token> tokens_;
  std::vector<Span> spans_;
  bool entries_ = false;
  bool sentence_scope_ = false;
  bool scope_reaches_on_ = false;
  bool strong_slot_ = false;
  bool cjk_slot_ = false;
  bool code_slot_ = false;
  bool extra_sentence_ = false;
  bool saw_value_ = false;
  bool next_line_pending_ = false;
  bool next_line_ = false;
  bool next_line_has_content_ = false;
  bool value_slot_ = false;

  bool in_scope() const { return sentence_scope_ || next_line_; }

  // The next token that is not a blank on the same line, if any.
  const Token* next_word(std::size_t k) const {
    for (std::size_t n = k + 1; n < tokens_.size(); ++n) {
      if (tokens_[n].kind == Kind::space) continue;
      if (tokens_[n].kind == Kind::latin || tokens_[n].kind == Kind::cjk) return &tokens_[n];
      return nullptr;
    }
    return nullptr;
  }

  // The words before token k on its line, nearest first (at most two).
  std::vector<const Token*> words_before(std::size_t k) const {
    std::vector<const Token*> words;
    for (std::size_t n = k; n-- > 0 && words.size() < 2;) {
      if (tokens_[n].kind == Kind::latin || tokens_[n].kind == Kind::cjk) words.push_back(&tokens_[n]);
      if (tokens_[n].kind == Kind::line_break || tokens_[n].kind == Kind::sentence_end) break;
    }
    return words;
  }

  bool overlaps_number(const Token& token) const {
    return std::ranges::any_of(spans_, [&](const Span& s) { return s.first < token.end && token.begin < s.second; });
  }

  // How the credential word ending at token k's unit `after` stands; `rest`
  // is what follows it in its own run of Han.
  Label label_of(std::size_t k, std::string_view rest) const {
    // A label's words end their run of Han: "密码改成了 …", not "换成了能调 …".
    const auto in_han = [](std::string_view run) {
      return masking_words::is_cjk_label_only(run) ? masking_words::cjk_label_at(run) : Label::none;
    };
    if (!rest.empty()) return in_han(rest);
    for (std::size_t n = k + 1; n < tokens_.size(); ++n) {
      const Token& token = tokens_[n];
      switch (token.kind) {
        case Kind::space:
          continue;
        case Kind::line_break:
          return Label::line_end;
        case Kind::sentence_end:
          return Label::hand_over;
        case Kind::separator:
          if (token.text == ":" || token.text == "=") return Label::strong;
          if (token.text == "|" || token.text == "\"") continue;
          return Label::none;
        case Kind::cjk:
          return in_han(token.text);
        case Kind::latin: {
          const std::string lower = core::ascii_lower(token.text);
          if (masking_words::is_latin_hand_over_word(lower)) return Label::hand_over;
          if (lower == "is" || lower == "are" || lower == "was" || lower == "to") return Label::soft;
          // "提取码 pw76": the token right after the word, in prose.
          return n == k + 2 && !entries_ ? Label::beside : Label::none;
        }
      }
    }
    return Label::line_end;
  }

  // Whether nothing but the label's own marks follows token k on its line.
  bool ends_its_line(std::size_t k, std::string_view rest) const {
    if (!rest.empty() && !masking_words::is_cjk_label_only(rest)) return false;
    for (std::size_t n = k + 1; n < tokens_.size(); ++n) {
      const Token& token = tokens_[n];
      if (token.kind == Kind::line_break) return true;
      if (token.kind == Kind::cjk && !masking_words::is_cjk_label_only(token.text)) return false;
      if (token.kind == Kind::latin && has_alphanumeric(token.text) &&
          !masking_words::is_latin_hand_over_word(core::ascii_lower(token.text)))
        return false;
    }
    return true;
  }

  bool ends_clause(const Token& token) const {
    return token.kind == Kind::separator && (token.text == "," || token.text == ";");
  }

  // The secret-shaped tokens of the clause before token k: "Tp8866aa 是路由器的密码".
  void mask_before(std::size_t k) {
    for (std::size_t n = k; n-- > 0;) {
      const Token& token = tokens_[n];
      if (token.kind == Kind::line_break || token.kind == Kind::sentence_end || ends_clause(token)) return;
      if (token.kind != Kind::latin || !has_alphanumeric(token.text) || overlaps_number(token) ||
          published_[token.begin] || overlaps_mask(token))
        continue;
      if (!names_credential(token.text) && !kept_in_scope(n, token.text, false)) mask(token.begin, token.end);
    }
  }

  bool overlaps_mask(const Token& token) const {
    return std::ranges::any_of(spans_, [&](const Span& s) { return s.first < token.end && token.begin < s.second; });
  }

  void start_scope(std::size_t k, std::string_view rest = {}) {
    const Label label = label_of(k, rest);
    mask_before(k);
    sentence_scope_ = true;
    extra_sentence_ = label != Label::none && label != Label::beside;
    scope_reaches_on_ = extra_sentence_ && label != Label::strong;
    saw_value_ = false;
    // A dictionary's term may end with the word ("GitHub Token"): only a
    // label written as one (":", "如下") hands its value to the next line.
    const bool hands_over =
        entries_ ? label == Label::strong || label == Label::hand_over : label != Label::none && label != Label::beside;
    next_line_pending_ = hands_over && ends_its_line(k, rest);
    value_slot_ = label != Label::none;
    strong_slot_ = label == Label::strong;
    // "提取码 ztsb": a code's value may be letters alone.
    code_slot_ = label == Label::beside && tokens_[k].kind == Kind::cjk && tokens_[k].text.ends_with("码");
    cjk_slot_ = label == Label::strong || label == Label::soft;
  }

  void mask(std::size_t begin, std::size_t end) {
    spans_.emplace_back(begin, end);
    saw_value_ = true;
  }

  // "上限 574493", "返回 496520", "TTL 300": a number a measure or a result names.
  bool after_measure_label(std::size_t k) const {
    const std::vector<const Token*> before = words_before(k);
    if (before.empty()) return false;
    if (before[0]->kind == Kind::cjk) return masking_words::ends_with_cjk_measure_label(before[0]->text);
    const std::string lower = core::ascii_lower(before[0]->text);
    return masking_words::is_latin_usage_word(lower) || lower == "ttl" || lower == "quota";
  }

  bool followed_by_unit(std::size_t k) const {
    const Token* next = k + 1 < tokens_.size() && tokens_[k + 1].kind != Kind::space ? &tokens_[k + 1] : next_word(k);
    if (next == nullptr) return false;
    if (next->kind == Kind::cjk) return masking_words::starts_with_cjk_unit(next->text);
    return masking_words::is_latin_unit(core::ascii_lower(next->text));
  }

  // A number written next to token k, a blank between: a code digit by digit.
  bool beside_number(std::size_t k) const {
    const auto number_at = [&](std::size_t n) {
      return n < tokens_.size() && tokens_[n].kind == Kind::latin && masking_shapes::is_number(tokens_[n].text);
    };
    const auto blank_at = [&](std::size_t n) { return n < tokens_.size() && tokens_[n].kind == Kind::space; };
    return (blank_at(k + 1) && number_at(k + 2)) || (k >= 2 && blank_at(k - 1) && number_at(k - 2));
  }

  // "line 42", "PR 1234", "第 3 行", "订单号 …": a number that names a place or a thing.
  bool after_reference_label(std::size_t k) const {
    const std::vector<const Token*> before = words_before(k);
    if (before.empty()) return false;
    if (before[0]->kind == Kind::cjk) return masking_words::ends_with_cjk_reference_label(before[0]->text);
    return masking_words::is_latin_reference_label(core::ascii_lower(before[0]->text));
  }

  bool after_error_label(std::size_t k) const {
    const std::vector<const Token*> before = words_before(k);
    if (before.empty()) return false;
    if (before[0]->kind == Kind::cjk) return masking_words::ends_with_cjk_error_label(before[0]->text);
    const std::string first = core::ascii_lower(before[0]->text);
    if (masking_words::is_latin_error_label(first)) return true;
    return first == "code" && before.size() > 1 && before[1]->kind == Kind::latin &&
           masking_words::is_latin_qualifier(core::ascii_lower(before[1]->text));
  }

  // A credential word that names another thing here ("token count", "error code").
  bool names_another_thing(std::size_t k) const {
    if (const Token* next = next_word(k)) {
      if (next->kind == Kind::cjk ? masking_words::starts_with_cjk_usage_word(next->text)
                                  : masking_words::is_latin_usage_word(core::ascii_lower(next->text)))
        return true;
    }
    const std::vector<const Token*> before = words_before(k);
    return !before.empty() && before[0]->kind == Kind::latin &&
           masking_words::is_latin_qualifier(core::ascii_lower(before[0]->text));
  }

  // A call, an index or an argument in code: "jwt.sign(payload)", "form['password']", "min(8)".
  bool in_code(std::size_t k) const {
    const auto unit_at = [&](std::size_t i) { return i < units_.size() ? units_[i].normal : U' '; };
    const Token& token = tokens_[k];
    const char32_t after = unit_at(token.end);
    const char32_t before = token.begin > 0 ? units_[token.begin - 1].normal : U' ';
    if (after == '(' || after == '[') return true;
    return (before == '(' || before == '[' || before == '\'' || before == '"') &&
           (after == ')' || after == ']' || (after == '\'' && unit_at(token.end + 1) == ']'));
  }

  // What token k may be in scope and stay.
  bool kept_in_scope(std::size_t k, std::string_view text, bool value_slot) const {
    if (masking_shapes::is_named_work_shape(text) || in_code(k)) return true;
    if (value_slot && (strong_slot_ || code_slot_)) return false;
    if (masking_shapes::is_small_number(text) && !beside_number(k)) return true;
    if (masking_shapes::is_number(text) && after_measure_label(k)) return true;
    if (masking_shapes::is_number(text) && after_reference_label(k)) return true;
    if (masking_shapes::is_number(text) && followed_by_unit(k)) return true;
    if (after_error_label(k) && (masking_shapes::is_number(text) || masking_shapes::is_random_work_shape(text)))
      return true;
    if (value_slot)
      return masking_shapes::is_plain_word(text) ||
             (masking_shapes::is_ordinary_word(text) && text.find_first_of("_./") != std::string_view::npos);
    return masking_shapes::is_ordinary_word(text) || masking_shapes::is_random_work_shape(text) ||
           masking_shapes::is_product_name(text);
  }

  void read_cjk(std::size_t k) {
    const Token& token = tokens_[k];
    if (next_line_) next_line_has_content_ = true;
    if (published_[token.begin]) {
      // A mark in a value's place: the value was hidden already.
      if (in_scope()) cjk_slot_ = value_slot_ = code_slot_ = false;
      return;
    }
    const std::string_view text = token.text;
    // "口令：芝麻开门", "暗号是 天王盖地虎": a value in Han after its label.
    if (cjk_slot_ && in_scope() && !masking_words::is_cjk_label_only(text)) {
      cjk_slot_ = false;
      value_slot_ = false;
      mask(token.begin, token.end);
      return;
    }
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = masking_words::cjk_credential_word_at(text.substr(at));
      if (length == 0) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        continue;
      }
      const std::string_view rest = text.substr(at + length);
      // "密码 policy: …": the word after the Han one may say what it names.
      const bool another_thing = rest.empty() ? names_another_thing(k) : masking_words::names_another_thing_in_cjk(rest);
      if (!another_thing) start_scope(k, rest);
      at += length;
    }
  }

  // A key or a password that reads as one by itself, wherever it stands:
  // an issuer's format, a random run, a password after a login name and "/".
  bool secret_by_itself(std::size_t k, std::string_view text) const {
    if (masking_shapes::is_named_work_shape(text) || masking_shapes::is_random_work_shape(text)) return false;
    if (text.size() >= 8 && holds_secret_value(text)) return true;
    if (is_cloud_secret_key(text)) return true;
    return after_login_name(k) && !masking_shapes::is_ordinary_word(text) && !masking_shapes::is_number(text) &&
           has_alphanumeric(text);
  }

  // "root / Xk9#mP2qL", "dev@corp.cn / …": a login name, a slash, then token k.
  bool after_login_name(std::size_t k) const {
    std::vector<const Token*> before;
    for (std::size_t n = k; n-- > 0 && before.size() < 2;) {
      if (tokens_[n].kind == Kind::space) continue;
      if (tokens_[n].kind != Kind::latin) return false;
      before.push_back(&tokens_[n]);
    }
    if (before.size() < 2 || before[0]->text != "/") return false;
    const std::string_view name = before[1]->text;
    return masking_shapes::is_plain_word(name) || (name.find('@') != std::string_view::npos && name.find('.') != std::string_view::npos);
  }

  void read_latin(std::size_t k) {
    const Token& token = tokens_[k];
    const std::string& text = token.text;
    // A table's rule line ("| --- |") is no line of content.
    if (next_line_ && has_alphanumeric(text)) next_line_has_content_ = true;
    if (overlaps_number(token) || published_[token.begin]) return;
    if (in_scope()) cjk_slot_ = false;
    // An ARN, an ISO time, "jose@1.13.0": whole, before any ':' reads as an assignment.
    if (masking_shapes::is_named_work_shape(text)) return;
    if (const auto assignment = assignment_in(text)) {
      const std::string_view value = std::string_view(text).substr(assignment->value_at);
      const std::size_t value_unit =
          token.begin + core::count_chars(std::string_view(text).substr(0, assignment->value_at));
      if (names_credential(assignment->name)) {
        start_scope(k);
        value_slot_ = false;
        const bool reference = masking_shapes::is_ordinary_word(value) &&
                               value.find_first_of("_${") != std::string_view::npos;
        if (!reference && !kept_in_scope(k, value, true)) mask(value_unit, token.end);
      } else if (masking_shapes::is_number(value)) {
        // A setting: "m=65536", "timeout=30".
      } else if ((in_scope() && !kept_in_scope(k, value, false)) || secret_by_itself(k, value)) {
        mask(value_unit, token.end);
      }
      return;
    }
    if (secret_by_itself(k, text)) {
      mask(token.begin, token.end);
      return;
    }
    if (masking_shapes::is_named_work_shape(text)) return;
    if (names_credential(text) && !(identifier_parts(text).size() == 1 && names_another_thing(k))) {
      start_scope(k);
      return;
    }
    if (!in_scope() || !has_alphanumeric(text)) return;
    const bool value_slot = (value_slot_ || strong_slot_) && !masking_words::is_connector_word(core::ascii_lower(text));
    if (!kept_in_scope(k, text, value_slot)) mask(token.begin, token.end);
    if (value_slot) value_slot_ = code_slot_ = false;
  }

  void read(std::size_t k) {
    const Token& token = tokens_[k];
    switch (token.kind) {
      case Kind::latin:
        read_latin(k);
        break;
      case Kind::cjk:
        read_cjk(k);
        break;
      case Kind::sentence_end:
        if (sentence_scope_ && (saw_value_ || !extra_sentence_)) sentence_scope_ = false;
        extra_sentence_ = false;
        strong_slot_ = false;
        break;
      case Kind::line_break:
        sentence_scope_ = false;
        strong_slot_ = false;
        if (next_line_ && next_line_has_content_) next_line_ = false;
        if (next_line_pending_) {
          next_line_ = true;
          next_line_pending_ = false;
          next_line_has_content_ = false;
        }
        break;
      case Kind::separator:
        // The scope ends with its clause, unless a value handed over is still to come.
        if (ends_clause(token) && sentence_scope_ && (saw_value_ || !scope_reaches_on_)) {
          sentence_scope_ = false;
          strong_slot_ = false;
          cjk_slot_ = false;
        }
        break;
      case Kind::space:
        break;
    }
  }
};

// The text with its work shapes (versions, algorithms, hashes…) put as a
// plain word, so the detector judges what is left.
std::string without_work_shapes(std::string_view text) {
  const std::vector<Unit> units = masking_units::units_of(text);
  std::string out;
  std::size_t at = 0;
  const Token* word_before = nullptr;
  for (const Token& token : tokens_of(units)) {
    for (; at < token.begin; ++at) out += units[at].written;
    // "上限 574493", "返回 496520": a number a measure names.
    const bool measured =
        word_before != nullptr && masking_shapes::is_number(token.text) &&
        (word_before->kind == Kind::cjk ? masking_words::ends_with_cjk_measure_label(word_before->text)
                                        : masking_words::is_latin_usage_word(core::ascii_lower(word_before->text)));
    if (token.kind == Kind::latin &&
        (masking_shapes::is_named_work_shape(token.text) || masking_shapes::is_random_work_shape(token.text) ||
         measured)) {
      out += "shape";
      at = token.end;
    }
    if (token.kind == Kind::latin || token.kind == Kind::cjk) word_before = &token;
    if (token.kind == Kind::line_break || token.kind == Kind::sentence_end) word_before = nullptr;
  }
  for (; at < units.size(); ++at) out += units[at].written;
  return out;
}

// What the detector finds a secret in, with its work shapes or without.
bool still_holds_secret(std::string_view text) {
  return holds_secret_value(text) && holds_secret_value(without_work_shapes(text));
}

// A line the detector still finds a secret in, masked more widely until it
// finds none: its tokens that are no word and no work shape, then all that
// are no word, then the whole line (a seed phrase is all words).
std::string line_masked_wholly(std::string_view line, std::size_t& count) {
  const std::vector<Unit> units = masking_units::units_of(line);
  const std::vector<Token> tokens = tokens_of(units);
  const auto masked_where = [&](auto test) {
    std::vector<Span> spans;
    for (const Token& token : tokens) {
      if (token.kind == Kind::latin && has_alphanumeric(token.text) && token.text.find("已隐藏") == std::string::npos &&
          test(token.text))
        spans.emplace_back(token.begin, token.end);
    }
    std::size_t added = 0;
    std::string out = with_marks(units, spans, added);
    return std::pair(std::move(out), added);
  };
  for (auto [out, added] : {masked_where([](std::string_view t) {
                              return !masking_shapes::is_ordinary_word(t) && !masking_shapes::is_named_work_shape(t) &&
                                     !masking_shapes::is_random_work_shape(t);
                            }),
                            masked_where([](std::string_view t) { return !masking_shapes::is_ordinary_word(t); })}) {
    if (added > 0 && !holds_secret_value(out)) {
      count += added;
      return out;
    }
  }
  ++count;
  return std::string(kSecretMark);
}

}  // namespace secret_masking

namespace {

MaskedText masked_as(std::string_view text, bool entries) {
  using namespace secret_masking;
  std::vector<Unit> units = masking_units::units_of(text);
  std::vector<bool> published = published_units(text, units);
  Masker masker(std::move(units), std::move(published), entries);
  const std::vector<Span> spans = masker.spans();
  MaskedText out{.text = {}, .masked = 0};
  out.text = with_marks(masker.units(), spans, out.masked);
  if (!still_holds_secret(out.text)) return out;
  std::string lines;
  for (std::size_t start = 0; start <= out.text.size();) {
    const std::size_t end = std::min(out.text.find('\n', start), out.text.size());
    const std::string_view line = std::string_view(out.text).substr(start, end - start);
    lines += still_holds_secret(line) ? line_masked_wholly(line, out.masked) : std::string(line);
    if (end < out.text.size()) lines += '\n';
    start = end + 1;
  }
  out.text = std::move(lines);
  return out;
}

}  // namespace

MaskedText masked_secret_values(std::string_view text) { return masked_as(text, false); }

MaskedText masked_secret_values_of_entries(std::string_view text) { return masked_as(text, true); }

bool holds_nothing_but_marks(std::string_view masked) {
  std::string rest;
  for (std::size_t start = 0;;) {
    const std::size_t at = masked.find(kSecretMark, start);
    rest.append(masked.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + kSecretMark.size();
  }
  return !secret_masking::has_alphanumeric(rest);
}

}  // namespace orvane::total_recall::learning
