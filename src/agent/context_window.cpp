/*
 * Estimates token use from character classes, maps model ids to window sizes by substring rules,
 * and swaps old image parts for a short text. Compaction compares the conversation estimate with
 * the window, so both must stay in the same unit. The estimate is built upwards from text to
 * content part to message, with JSON that has no rule of its own measured as compact text. Image
 * pruning and the turn count share one definition of a completed turn. Ids and error texts are
 * lowercased before matching, so the strings in the tables must be lower case.
 */
#include "agent/context_window.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "agent_records/log_target.h"
#include "core/text.h"
#include "json/read_write.h"
#include "log/log.h"

namespace orvane::agent {

namespace context_window_detail {

// Unused slots of the lists stay empty; an `any_of` without entries sets no condition.
struct ModelContextRule {
  // Every non-empty entry here must occur somewhere in the id.
  std::array<std::string_view, 2> all_of;
  // At least one non-empty entry must occur in the id, in addition to the conditions of all_of.
  std::array<std::string_view, 9> any_of;
  std::uint64_t context_tokens;
};

// First match wins: the specific rows of a family stand before its general ones.
constexpr ModelContextRule MODEL_CONTEXT_RULES[] = {
    {{"gpt-5.5", "mini"}, {}, 400000},
    {{"gpt-5.4", "mini"}, {}, 400000},
    {{}, {"gpt-5.5", "gpt-5.4", "gpt-4.1"}, 1000000},
    {{}, {"gpt-5"}, 400000},
    {{}, {"gpt-4o"}, 128000},
    {{}, {"gpt-4"}, 8192},
    {{}, {"gpt-3.5"}, 16385},
    {{"claude"},
     {"opus-4-8", "opus-4.8", "opus-4-7", "opus-4.7", "opus-4-6", "opus-4.6", "sonnet-4-6", "sonnet-4.6"},
     1000000},
    {{}, {"claude-3", "claude-4"}, 200000},
    {{}, {"claude"}, 100000},
    {{}, {"gemini"}, 1000000},
    {{}, {"grok-4.5"}, 500000},
    {{}, {"deepseek-v4"}, 1024000},
    {{}, {"deepseek"}, 128000},
    {{},
     {"qwen3.7-plus", "qwen3.7-max", "qwen3.6-plus", "qwen3.6-flash", "qwen3.5-plus", "qwen3.5-flash", "qwen-plus",
      "qwen-flash", "qwen-turbo"},
     1000000},
    {{}, {"qwen"}, 131072},
    {{}, {"kimi-k2.6", "kimi-k2.5", "kimi-k2-thinking", "kimi-k2-turbo"}, 256000},
    {{}, {"kimi", "moonshot", "k2"}, 128000},
    {{}, {"glm-5.2"}, 1000000},
    {{}, {"glm-5", "glm-4.7", "glm-4.6"}, 200000},
    {{}, {"glm-4.5", "glm-4-plus"}, 128000},
    {{}, {"doubao-seed-2-0", "doubao-seed-2.0", "seed-1.6"}, 256000},
    {{}, {"doubao"}, 128000},
    {{}, {"minimax-m3"}, 1000000},
    {{}, {"minimax-m2.7", "minimax-m2.5"}, 200000},
    {{}, {"minimax"}, 128000},
    {{}, {"mimo"}, 1000000},
    {{}, {"step-3.7", "step-3-7"}, 256000},
    {{}, {"kestova-fast", "kestova-advanced"}, 1000000},
    {{}, {"orvane_member", "orvane-member", "orvane-flash", "orvane-pro"}, 256000},
};

// Repeats the marks of the last window rule. A mark added only here would switch on the
// message-count threshold for a model without giving it a window.
constexpr std::array<std::string_view, 4> kMemberModelMarks = {"orvane_member", "orvane-member", "orvane-flash",
                                                               "orvane-pro"};

constexpr std::array<std::string_view, 9> kOverflowPhrases = {
    "context_length_exceeded", "max_tokens",  "too many tokens", "request too large",  "maximum context length",
    "context window",          "token limit", "content_too_large", "request_too_large"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Tests plain substrings, so row order matters. "gpt-5.5-mini" holds both parts of the first row
// and gets 400000; "gpt-5.5" lacks "mini", falls through to the third row and gets 1000000.
bool matches(const ModelContextRule& rule, std::string_view id) {
  bool any_given = false;
  bool any_found = false;
  for (const auto part : rule.all_of) {
    if (!part.empty() && !contains(id, part)) return false;
  }
  for (const auto part : rule.any_of) {
    if (part.empty()) continue;
    any_given = true;
    any_found = any_found || contains(id, part);
  }
  return !any_given || any_found;
}

// Covers Chinese ideographs, Japanese kana, Korean syllables, and CJK punctuation and full-width
// forms. A range added above U+FFFF would have no effect, because the estimate tests only
// three-byte sequences.
bool is_wide(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3040 && c <= 0x309F) ||
         (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// UTF-8 continuation bytes have 10 as their top two bits.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool is_image_part(const json::Value& part) {
  const std::string* type = json::find_string(part, "type");
  return type && (*type == "image" || *type == "image_url");
}

std::uint64_t compact_json_tokens(const json::Value& value) { return estimate_text_tokens(json::write_compact(value)); }

std::uint64_t content_part_tokens(const json::Value& part) {
  const std::string* type = json::find_string(part, "type");
  if (type && *type == "text") {
    const std::string* text = json::find_string(part, "text");
    return text ? estimate_text_tokens(*text) : 0;
  }
  // A flat price, because measuring the Base64 data as text would make the estimate grow with the
  // file size.
  if (type && (*type == "image" || *type == "image_url")) return IMAGE_PART_TOKENS;
  return compact_json_tokens(part);
}

std::uint64_t content_tokens(const json::Value& message) {
  const json::Value* content = json::find_member(message, "content");
  if (!content) return 0;
  if (content->is_string()) return estimate_text_tokens(content->get_ref<const std::string&>());
  if (content->is_array()) {
    std::uint64_t sum = 0;
    for (const auto& part : *content) sum += content_part_tokens(part);
    return sum;
  }
  return compact_json_tokens(*content);
}

// Where each completed turn begins, in order. A turn begins at every user
// message, and at the first tool message when no user or tool message came
// before; it is completed once an assistant message falls inside it.
std::vector<std::size_t> completed_turn_starts(std::span<const json::Value> messages) {
  // For user, assistant, tool, assistant, user the result is {0}: the tool message does not open a
  // second turn, and the last user message has no answer yet.
  std::vector<std::size_t> starts;
  std::optional<std::size_t> turn;
  bool answered = false;
  bool opened_any = false;
  auto close_turn = [&] {
    if (turn && answered) starts.push_back(*turn);
  };
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::string* role = json::find_string(messages[i], "role");
    if (!role) continue;
    if (*role == "user" || (*role == "tool" && !opened_any)) {
      // Closes the previous turn before its start is overwritten. A user message followed directly
      // by another one is dropped here, as nothing answered it.
      close_turn();
      turn = i;
      answered = false;
      opened_any = true;
    } else if (*role == "assistant" && turn) {
      answered = true;
    }
  }
  close_turn();
  return starts;
}

}  // namespace context_window_detail

// Counts characters in three classes and rounds each up separately: four ASCII characters, two
// other characters or one and a half wide ones make a token. Five ASCII and two wide characters
// give (5+3)/4 = 2 plus (4+2)/3 = 2, so 4 tokens.
std::uint64_t estimate_text_tokens(std::string_view text) {
  using namespace context_window_detail;
  std::uint64_t ascii = 0;
  std::uint64_t wide = 0;
  std::uint64_t other = 0;
  // Read as unsigned because plain char may be signed, and bytes from 0x80 up would then be
  // negative and pass the ASCII test.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++ascii;
      ++i;
      continue;
    }
    // Every wide range lies in the three-byte forms; any other sequence, or
    // an ill-formed byte, is one character of the other class.
    if ((lead & 0xF0) == 0xE0 && i + 2 < n && is_continuation(bytes[i + 1]) && is_continuation(bytes[i + 2])) {
      // Joins 4, 6 and 6 payload bits: the bytes E4 BD A0 give 0x4F60, which is wide.
      const char32_t c = (char32_t(lead & 0x0F) << 12) | (char32_t(bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
      if (is_wide(c)) {
        ++wide;
      } else {
        ++other;
      }
      i += 3;
      continue;
    }
    ++other;
    ++i;
    // The lead byte tells how many continuation bytes belong to the character already counted. The
    // loop stops at the first byte that is not one, so a broken sequence does not swallow the
    // character after it.
    const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    for (std::size_t k = 1; k < length && i < n && is_continuation(bytes[i]); ++k) ++i;
  }
  return (ascii + 3) / 4 + (other + 1) / 2 + (2 * wide + 2) / 3;
}

// Counts only content and tool calls; roles and other fields add nothing to the sum.
std::uint64_t estimate_message_tokens(std::span<const json::Value> messages) {
  using namespace context_window_detail;
  std::uint64_t sum = 0;
  for (const auto& message : messages) {
    sum += content_tokens(message);
    if (const json::Value* calls = json::find_member(message, "tool_calls")) sum += compact_json_tokens(*calls);
  }
  return sum;
}

std::uint64_t model_context_window(std::string_view model_id) {
  using namespace context_window_detail;
  const std::string id = core::unicode_lower(model_id);
  for (const auto& rule : MODEL_CONTEXT_RULES) {
    if (matches(rule, id)) return rule.context_tokens;
  }
  return DEFAULT_CONTEXT_TOKENS;
}

std::uint64_t context_window_for_model(std::string_view model_id) {
  const std::uint64_t window = model_context_window(model_id);
  // The default value doubles as the sign that no rule matched, so a rule with exactly 32000
  // tokens would set off this warning as well.
  if (window == DEFAULT_CONTEXT_TOKENS) {
    log::warn(kLogTarget,
              "[Compaction] Unrecognized model '{}', defaulting to 32K context — add a branch in MODEL_CONTEXT_RULES "
              "if this model supports more",
              model_id);
  }
  return window;
}

bool is_member_flash_model(std::string_view model_id) {
  using namespace context_window_detail;
  const std::string id = core::ascii_lower(model_id);
  for (const auto mark : kMemberModelMarks) {
    if (contains(id, mark)) return true;
  }
  return false;
}

bool is_context_overflow_error(std::string_view error_text) {
  using namespace context_window_detail;
  const std::string text = core::unicode_lower(error_text);
  for (const auto phrase : kOverflowPhrases) {
    if (contains(text, phrase)) return true;
  }
  return false;
}

bool strip_processed_images(std::span<json::Value> messages) {
  using namespace context_window_detail;
  const std::vector<std::size_t> starts = completed_turn_starts(messages);
  if (starts.size() < 4) return false;
  // With four completed turns this is the start of the second, so only images before that point
  // are replaced. An unanswered last turn is not among the starts and does not use up one of the
  // three protected places.
  const std::size_t cutoff = starts[starts.size() - 3];
  std::size_t replaced = 0;
  for (std::size_t i = 0; i < cutoff; ++i) {
    json::Value& message = messages[i];
    const std::string* role = json::find_string(message, "role");
    if (!role || (*role != "user" && *role != "tool")) continue;
    const auto content = message.find("content");
    if (content == message.end() || !content->is_array()) continue;
    for (auto& part : *content) {
      if (!is_image_part(part)) continue;
      // Overwrites the part in place, so the array keeps its length and the text parts beside the
      // image keep their order.
      part = json::Value{{"type", "text"}, {"text", kProcessedImagePlaceholder}};
      ++replaced;
    }
  }
  if (replaced == 0) return false;
  log::info(kLogTarget, "[Compaction] Pruned {} old image block(s) from history", replaced);
  return true;
}

// Counts image parts under every role, while the pruning touches only user and tool messages, so
// the count need not drop to zero after it.
std::size_t count_image_blocks(std::span<const json::Value> messages) {
  using namespace context_window_detail;
  std::size_t count = 0;
  for (const auto& message : messages) {
    const json::Value* content = json::find_member(message, "content");
    if (!content || !content->is_array()) continue;
    for (const auto& part : *content) count += is_image_part(part) ? 1 : 0;
  }
  return count;
}

// Below four, strip_processed_images leaves the messages unchanged.
std::size_t count_completed_turns(std::span<const json::Value> messages) {
  using namespace context_window_detail;
  return completed_turn_starts(messages).size();
}

}  // namespace orvane::agent
