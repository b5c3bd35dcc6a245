/*
 * Takes credentials, inline binary data, absolute paths and knowledge-note bodies out of what a
 * run trace records. redact_trace_value walks a JSON value: strings go through redact_trace_text
 * and object members through redact_member, which judges by key first and otherwise goes back to
 * the walk. redact_trace_text tries the rules that replace or shorten a text as a whole before it
 * looks for tokens inside it, and that order matters. redact_trace_url applies the same key and
 * text rules to the values of a query.
 */
#include "agent/trace_redaction.h"

#include <array>
#include <cstddef>

#include "core/text.h"
#include "json/read_write.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::agent {

namespace trace_redaction_detail {

constexpr std::string_view kBearerPrefix = "Bearer ";
// Searched in this order; each works on the text as the earlier ones left it.
// The Bearer word stays, the other prefixes are part of the token.
constexpr std::array<std::string_view, 4> kKeyPrefixes = {"sk-", "xai-", "gsk_", "key-"};

constexpr std::string_view kDataUrlStart = "data:";
constexpr std::string_view kBase64Mark = ";base64,";
constexpr std::string_view kBase64Omitted = ";base64,[base64 omitted]";

// The three key lists are spelled as normalize_key leaves a key, in small letters with
// underscores; an entry with a capital or a hyphen would never match.
constexpr std::array<std::string_view, 12> kSensitiveKeys = {
    "key",      "apikey",    "cookie",       "secret",        "api_key",       "password",
    "id_token", "x_api_key", "access_token", "authorization", "session_token", "refresh_token"};
constexpr std::array<std::string_view, 5> kBinaryKeys = {"base64", "image_data", "data_base64", "binary_data",
                                                         "image_base64"};
constexpr std::array<std::string_view, 4> kPathKeys = {"real_path", "source_path", "absolute_path", "resolved_path"};

template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& names) {
  for (const auto name : names) {
    if (text == name) return true;
  }
  return false;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Trimmed, ASCII capitals made small, "-" made "_".
std::string normalize_key(std::string_view key) {
  // For example " X-API-Key " becomes "x_api_key", which is_one_of then finds by exact comparison.
  std::string out = core::ascii_lower(core::trim_white_space(key));
  for (char& c : out) {
    if (c == '-') c = '_';
  }
  return out;
}

// The length in bytes of the token that starts at `from`: up to white space,
// a double quote, an ampersand, an apostrophe or the end.
std::size_t token_length(std::string_view text, std::size_t from) {
  // The result is 0 when the text ends at `from` or a stop character stands there; redact_tokens
  // takes that as no token.
  std::size_t i = from;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead == '"' || lead == '&' || lead == '\'' || core::is_white_space(lead)) break;
      ++i;
      continue;
    }
    // Non-ASCII white space is U+0085 and up: decode two- and three-byte forms.
    std::size_t length = 1;
    // Stays 0 for what is not decoded: a four-byte lead, a stray continuation byte or a sequence
    // cut off by the end. Those are stepped over byte by byte as part of the token, since no white
    // space character needs four bytes.
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0 && i + 1 < text.size()) {
      length = 2;
      c = (char32_t(lead & 0x1F) << 6) | (text[i + 1] & 0x3F);
    } else if ((lead & 0xF0) == 0xE0 && i + 2 < text.size()) {
      length = 3;
      // The bytes E3 80 80, for example, give 3 << 12, which is U+3000.
      c = (char32_t(lead & 0x0F) << 12) | (char32_t(text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
    }
    if (c != 0 && core::is_white_space(c)) break;
    i += length;
  }
  return i - from;
}

// Replaces each token after (or starting with) `prefix` by the marker.
void redact_tokens(std::string& text, std::string_view prefix, bool keep_prefix) {
  std::size_t at = text.find(prefix);
  while (at != std::string::npos) {
    const std::size_t begin = keep_prefix ? at + prefix.size() : at;
    // In "Bearer abc" with the prefix kept, begin is 7 and length 3. In "sk-abc" with it dropped,
    // begin is 0 and length 3 + 3 = 6, so there the length is never 0.
    const std::size_t length = keep_prefix ? token_length(text, begin) : prefix.size() + token_length(text, begin + prefix.size());
    std::size_t next = at + prefix.size();
    if (length > 0) {
      text.replace(begin, length, kRedactedMarker);
      // The replacement changed the text's length, so the search resumes behind the marker; the
      // marker itself is not searched again.
      next = begin + kRedactedMarker.size();
    }
    at = text.find(prefix, next);
  }
}

// Tells whether an object carries binary data in its "data" member, either by a "type" of "base64"
// or by a media type beside the data.
bool is_inline_binary_part(const json::Value& object) {
  const json::Value* type = json::find_member(object, "type");
  if (type && type->is_string() && type->get_ref<const std::string&>() == "base64") return true;
  return object.contains("data") && (object.contains("mimeType") || object.contains("media_type"));
}

json::Value redact_member(std::string_view key, const json::Value& value, bool inline_binary) {
  // The key decides before the value is looked at, so an object or array under a sensitive key is
  // replaced whole, not walked.
  if (is_sensitive_trace_key(key)) return kRedactedMarker;
  const std::string normalized = normalize_key(key);
  if (is_one_of(normalized, kBinaryKeys)) return kRedactedMarker;
  // An ordinary object may have a "data" member too, so this key counts only when the object
  // around it was found to be a binary part.
  if (inline_binary && key == "data") return kRedactedMarker;
  // A relative path, or a value that is no string, falls through to the ordinary walk and is kept
  // unless another rule applies.
  if (is_one_of(normalized, kPathKeys) && value.is_string() &&
      is_absolute_trace_path(value.get_ref<const std::string&>())) {
    return kAbsolutePathMarker;
  }
  return redact_trace_value(value);
}

}  // namespace trace_redaction_detail

bool is_absolute_trace_path(std::string_view text) {
  using namespace trace_redaction_detail;
  if (text.starts_with('/')) return true;
  // The slash after the colon is required: "C:\logs" is absolute, while "C:logs" is relative to
  // the drive's current directory.
  if (text.size() >= 3 && is_ascii_letter(text[0]) && text[1] == ':' && (text[2] == '\\' || text[2] == '/')) {
    return true;
  }
  if (!text.starts_with("\\\\")) return false;
  const std::string_view rest = text.substr(2);
  if (rest.starts_with("?\\") || rest.starts_with(".\\")) return true;
  // \\server\share
  const std::size_t separator = rest.find('\\');
  // For "\\srv\docs" the rest is "srv\docs", the separator is at 3 and a share name follows.
  // "\\srv\" has nothing after the separator and does not count.
  return separator != std::string_view::npos && separator > 0 && separator + 1 < rest.size() &&
         rest[separator + 1] != '\\';
}

bool is_sensitive_trace_key(std::string_view key) {
  using namespace trace_redaction_detail;
  return is_one_of(normalize_key(key), kSensitiveKeys);
}

std::optional<std::string> summarize_knowledge_note_for_trace(std::string_view text) {
  // Only an object can be a payload: most texts are turned away without parsing.
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  const auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object() || !parsed->contains("markdown")) return std::nullopt;
  const json::Value* attachments = json::find_member(*parsed, "attachments");
  if (!attachments) return std::nullopt;
  // An "attachments" member that is not an array still makes the text a note, with a count of 0.
  const std::size_t count = attachments->is_array() ? attachments->size() : 0;
  std::string location = "knowledge note";
  if (const json::Value* given = json::find_member(*parsed, "location"); given && given->is_string()) {
    const auto& value = given->get_ref<const std::string&>();
    // An absolute location is not shown; the general words set above stay in its place.
    if (!is_absolute_trace_path(core::trim_white_space(value))) location = value;
  }
  return "[knowledge FAQ loaded: " + std::to_string(count) + " attachment(s); location=" + location + "]";
}

std::string redact_trace_text(std::string_view text) {
  using namespace trace_redaction_detail;
  // Must come first: the later rules cut out only parts of a text and would let the rest of a
  // note's body through.
  if (auto summary = summarize_knowledge_note_for_trace(text)) return std::move(*summary);
  if (text.starts_with(kDataUrlStart)) {
    // The payload after the mark is never scanned: screenshots stay cheap.
    const std::size_t mark = text.find(kBase64Mark);
    // "data:image/png;base64,AAAA" becomes "data:image/png;base64,[base64 omitted]". A data URL
    // without the mark goes on to the rules below.
    if (mark != std::string_view::npos) return std::string(text.substr(0, mark)).append(kBase64Omitted);
  }
  if (is_absolute_trace_path(core::trim_white_space(text))) return std::string(kAbsolutePathMarker);
  // The agent's log shows the trace: a secret's value in a tool's arguments
  // or results goes there masked, as on every road out.
  // A bearer token goes as the trace writes it, the rest as masking reads it.
  std::string out(text);
  redact_tokens(out, kBearerPrefix, true);
  out = total_recall::learning::outgoing_text(out);
  for (const auto prefix : kKeyPrefixes) redact_tokens(out, prefix, false);
  return out;
}

std::string redact_trace_url(std::string_view url) {
  using namespace trace_redaction_detail;
  const std::size_t question = url.find('?');
  if (question == std::string_view::npos) return redact_trace_text(url);
  std::string out(url.substr(0, question + 1));
  std::string_view query = url.substr(question + 1);
  while (true) {
    const std::size_t amp = query.find('&');
    // When no ampersand is left, amp is npos and the piece is the whole remaining query.
    const std::string_view piece = query.substr(0, amp);
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      out += piece;
    } else {
      const std::string_view key = piece.substr(0, equals);
      out.append(key).append("=");
      // "q=cats&api_key=123" comes out as "q=cats&api_key=***REDACTED***"; a value under an
      // ordinary key can still be changed by the text rules.
      out += is_sensitive_trace_key(key) ? std::string(kRedactedMarker) : redact_trace_text(piece.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    out += '&';
    query.remove_prefix(amp + 1);
  }
  return out;
}

json::Value redact_trace_value(const json::Value& value) {
  using namespace trace_redaction_detail;
  switch (value.type()) {
    case json::Value::value_t::string:
      return redact_trace_text(value.get_ref<const std::string&>());
    case json::Value::value_t::array: {
      json::Value out = json::Value::array();
      out.get_ref<json::Value::array_t&>().reserve(value.size());
      for (const auto& item : value) out.push_back(redact_trace_value(item));
      return out;
    }
    case json::Value::value_t::object: {
      const bool inline_binary = is_inline_binary_part(value);
      json::Value out = json::Value::object();
      auto& members = out.get_ref<json::Value::object_t&>();
      for (const auto& [key, item] : value.items()) {
        // Members arrive in the object's own order, so the end is the right hint and each
        // insertion avoids a search.
        members.emplace_hint(members.end(), key, redact_member(key, item, inline_binary));
      }
      return out;
    }
    default:
      // Numbers, booleans and null are copied unchanged.
      return value;
  }
}

}  // namespace orvane::agent
