/*
 * Turns the JSON replies of several model services into one CorrectionReply with the text, the
 * status, the reason, a filtered flag and a set of safety signals. Each parser tries the places
 * where a text may sit in a fixed order and stops at the first that gives one, while signals from
 * the places already tried stay in the same reply. Chat Completions, Responses and Ollama forms
 * share one parser; Anthropic and Gemini have their own and share the reader of structured calls.
 * Token usage and the MiniMax fields are read separately.
 */
#include "ai/answer_parsing.h"

#include <algorithm>
#include <array>
#include <limits>

#include <nlohmann/json.hpp>

#include "ai/wire/anthropic_wire.h"
#include "ai/wire/gemini_wire.h"
#include "ai/wire/token_counts.h"
#include "core/text.h"
#include "json/integers.h"
#include "json/value.h"

namespace orvane::ai {

namespace {

using nlohmann::json;

// Stems matched anywhere in a lower-case text: "refus" covers both "refused" and "refusal".
constexpr std::array<std::string_view, 6> kSafetyWords = {"filter", "block", "refus", "violation", "safety",
                                                          "sensitive"};
// Compared as whole words, unlike the stems, so a finish reason such as "stop" or "length" does
// not count as blocking.
constexpr std::array<std::string_view, 7> kBlockingFinishReasons = {"safety",   "refused",   "refusal",
                                                                    "blocked",  "filtered",  "sensitive",
                                                                    "content_filter"};
// The stem "sensitiv" also catches "sensitivity", which the "sensitive" of the general list would
// miss.
constexpr std::array<std::string_view, 5> kBlockingDetailWords = {"filter", "safety", "refus", "sensitiv", "block"};

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::ranges::any_of(words, [text](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

using orvane::json::find_member;

// Gives a pointer into the JSON, valid as long as that value lives. Null stands for a missing
// member as well as one of another type, so callers need one test.
const std::string* string_member(const json& value, std::string_view name) {
  const json* found = find_member(value, name);
  return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// The trimmed text when it is not blank.
std::optional<std::string> non_blank(std::string_view text) {
  const std::string_view trimmed = core::trim_white_space(text);
  // Blank text counts as no text, which lets a later place in the reply still supply it.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

void set_text_if_unset(CorrectionReply& reply, std::string_view text) {
  // The first non-blank text wins. This is what makes the order of the calls in the parsers an
  // order of preference.
  if (!reply.text) reply.text = non_blank(text);
}

// A message's `content`: a string, or parts whose `text` strings are joined.
void read_content(const json& message, CorrectionReply& reply) {
  const json* content = find_member(message, "content");
  if (!content) return;
  if (content->is_string()) {
    set_text_if_unset(reply, content->get_ref<const std::string&>());
  } else if (content->is_array()) {
    std::string joined;
    // Joined without a separator and trimmed after joining, so "Hello " and "world" give "Hello
    // world". Parts without a text, such as images, are skipped.
    for (const json& part : *content)
      if (const std::string* text = string_member(part, "text")) joined += *text;
    set_text_if_unset(reply, joined);
  }
}

void read_tool_calls(const json* calls, CorrectionReply& reply) {
  if (!calls || !calls->is_array()) return;
  for (const json& call : *calls) {
    // Stops once a call has given a text. A call without one still leaves its status, reason and
    // signals in the reply.
    if (reply.text) return;
    parse_tool_call(call, reply);
  }
}

// `arguments` as an object, or the object a string holds; none otherwise.
std::optional<json> arguments_object(const json* arguments) {
  if (!arguments) return std::nullopt;
  if (arguments->is_object()) return *arguments;
  if (!arguments->is_string()) return std::nullopt;
  // Parsing without exceptions: broken JSON in the string comes back as discarded and counts as no
  // arguments.
  json parsed = json::parse(arguments->get_ref<const std::string&>(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

void read_responses_output(const json& output, CorrectionReply& reply) {
  for (const json& item : output) {
    // Items are read in order until one gives a text, so later messages and calls are ignored from
    // then on.
    if (reply.text) return;
    const std::string* type = string_member(item, "type");
    if (!type) continue;
    if (*type == "message") {
      const json* content = find_member(item, "content");
      if (!content || !content->is_array()) continue;
      // Collected for each message item separately, so texts of two messages are not run together.
      std::string joined;
      for (const json& part : *content) {
        const std::string* part_type = string_member(part, "type");
        if (!part_type) continue;
        if (*part_type == "refusal") {
          // A refusal marks the reply but does not end the reading; output text beside it is still
          // kept.
          reply.filtered = true;
          if (const std::string* refusal = string_member(part, "refusal")) reply.safety_signals.insert(*refusal);
        } else if (*part_type == "output_text") {
          if (const std::string* text = string_member(part, "text")) joined += *text;
        }
      }
      set_text_if_unset(reply, joined);
    } else if (*type == "function_call") {
      const std::string* name = string_member(item, "name");
      // Calls to other tools are skipped, as their arguments could hold an unrelated text.
      if (!name || *name != kCorrectionToolName) continue;
      if (auto arguments = arguments_object(find_member(item, "arguments"))) apply_tool_arguments(*arguments, reply);
    }
  }
}

// The blocking signs of the first Chat Completions choice.
bool read_choice_safety(const json& choice, CorrectionReply& reply) {
  // Tells the caller whether this choice gave a blocking sign. The set of signals cannot tell,
  // because it may already hold entries from other parts of the reply.
  bool added = false;
  auto add = [&](std::string signal) {
    reply.safety_signals.insert(std::move(signal));
    added = true;
  };
  if (const std::string* reason = string_member(choice, "finish_reason")) {
    // Lower case is for the comparison alone; the signal keeps the service's spelling, as in
    // "finish_reason=Content_Filter".
    const std::string lower = core::unicode_lower(*reason);
    if (std::ranges::find(kBlockingFinishReasons, lower) != kBlockingFinishReasons.end())
      add("finish_reason=" + *reason);
  }
  if (const std::string* detail = string_member(choice, "finish_reason_detail")) {
    if (contains_any(core::unicode_lower(*detail), kBlockingDetailWords)) add("finish_reason_detail=" + *detail);
  }
  // Matches the JSON boolean alone; the string "true" or the number 1 does not count.
  if (const json* need_block = find_member(choice, "need_block"); need_block && *need_block == true) add("need_block=true");
  if (const json* message = find_member(choice, "message")) {
    // The signal records that there was a refusal but not its wording; a blank one is ignored.
    if (const std::string* refusal = string_member(*message, "refusal"); refusal && non_blank(*refusal))
      add("message.refusal");
  }
  for (std::string_view name : {"metadata", "message", "content_filter_results", "safety_result"}) {
    // The scan stands to the left of the || so that it runs even when a sign was already found;
    // otherwise later signals would be lost.
    if (const json* value = find_member(choice, name)) added = scan_safety_markers(*value, reply) || added;
  }
  return added;
}

void read_choice(const json& choice, CorrectionReply& reply) {
  // Marks the reply but does not stop the reading below, so a reply can be filtered and hold a
  // text at once.
  if (read_choice_safety(choice, reply)) reply.filtered = true;
  const json* message = find_member(choice, "message");
  if (message) {
    // Tool calls come first as the structured form of the answer; the plain content is used when
    // they gave no text.
    read_tool_calls(find_member(*message, "tool_calls"), reply);
    read_content(*message, reply);
    if (const std::string* text = string_member(*message, "text")) set_text_if_unset(reply, *text);
  }
  if (const std::string* text = string_member(choice, "output_text")) set_text_if_unset(reply, *text);
}

// One reader for the usage of Chat Completions, the Responses API and
// Ollama's chat: each count at the Chat Completions key, or at the Responses
// one when that key is missing.
constexpr wire::UsagePlaces kOpenAiStyleUsage{
    "usage", {"prompt_tokens", "input_tokens"}, {"completion_tokens", "output_tokens"}, {"total_tokens"}};

// A token count as this subsystem keeps it: absent is 0; beyond 32 bits it saturates.
std::uint32_t saturated(const std::optional<std::uint64_t>& count) {
  // An example: 4,294,967,296 does not fit and is kept as 4,294,967,295, where a plain cast would
  // give 0.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count.value_or(0), std::numeric_limits<std::uint32_t>::max()));
}

// Adds in 64 bits, where two 32-bit counts cannot overflow, and clamps afterwards.
std::uint32_t saturating_sum(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{a} + b, std::numeric_limits<std::uint32_t>::max()));
}

// The total as reported, else the sum of both counts.
std::optional<TokenUsage> correction_usage(const json& reply, const wire::UsagePlaces& places) {
  const auto counts = wire::read_usage(reply, places);
  if (!counts) return std::nullopt;
  TokenUsage usage{saturated(counts->input), saturated(counts->output), 0};
  // A reported total is kept even if it differs from the sum. With 100 and 20 and no total the
  // result is 120.
  usage.total_tokens = counts->total ? saturated(counts->total) : saturating_sum(usage.prompt_tokens, usage.completion_tokens);
  return usage;
}

// A reply of `return_correction` in the Anthropic or Gemini form: a status of
// exactly "filtered" ends the reading without text, a text ends it with one.
bool read_structured_call(const json& arguments, CorrectionReply& reply) {
  // Taken as it stands, without trimming or lower-casing, unlike in apply_tool_arguments:
  // "Filtered" does not match the test below.
  if (const std::string* status = string_member(arguments, "status")) reply.status = *status;
  if (reply.status == "filtered") {
    reply.filtered = true;
    if (const std::string* reason = string_member(arguments, "reason")) reply.safety_signals.insert(*reason);
    return true;
  }
  if (const std::string* text = string_member(arguments, "text")) {
    // Kept untrimmed, and an empty string counts as an answer too, so the caller does not go on to
    // the plain text.
    reply.text = *text;
    return true;
  }
  // Neither filtered nor a text: the caller tries its next block, though a status read here stays
  // in the reply.
  return false;
}

// The first element with a string `text`, trimmed (possibly empty).
void read_first_text(const json& elements, std::string_view type, CorrectionReply& reply) {
  for (const json& element : elements) {
    // An empty type switches the filter off, for replies whose elements carry no type.
    if (!type.empty()) {
      const std::string* element_type = string_member(element, "type");
      if (!element_type || *element_type != type) continue;
    }
    if (const std::string* text = string_member(element, "text")) {
      // Assigned directly and not through set_text_if_unset, so an element holding blank text ends
      // the search with an empty text.
      reply.text = std::string(core::trim_white_space(*text));
      return;
    }
  }
}

}  // namespace

// The caller has to pass lower-case text, as the words are compared as they are; the same goes for
// has_safety_word.
bool is_safety_key(std::string_view lower_key) { return contains_any(lower_key, kSafetyWords); }
bool has_safety_word(std::string_view lower_value) { return contains_any(lower_value, kSafetyWords); }

// Walks arrays and objects to any depth and collects signals, but leaves the filtered flag to the
// caller, who gets told whether something was reported.
bool scan_safety_markers(const json& value, CorrectionReply& reply) {
  bool added = false;
  if (value.is_array()) {
    // The recursive call comes first in the ||, so the remaining elements are still scanned after
    // a hit.
    for (const json& element : value) added = scan_safety_markers(element, reply) || added;
  } else if (value.is_object()) {
    for (const auto& [key, child] : value.items()) {
      const std::string lower_key = core::unicode_lower(key);
      if (child == true && is_safety_key(lower_key)) {
        reply.safety_signals.insert(key + "=true");
        added = true;
      } else if (child.is_string()) {
        const std::string& text = child.get_ref<const std::string&>();
        const std::string lower = core::unicode_lower(text);
        // For a finish reason the value decides alone; elsewhere both key and value must point to
        // safety. So "safety_level": "low" gives nothing, "filter": "True" gives "filter=True",
        // and a corrected text under "content" may mention safety without being reported.
        const bool report = lower_key.find("finish_reason") != std::string::npos
                                ? has_safety_word(lower)
                                : is_safety_key(lower_key) && (lower == "true" || has_safety_word(lower));
        if (report) {
          reply.safety_signals.insert(key + "=" + text);
          added = true;
        }
      }
      // Nested values are visited whether or not this key was reported; for a plain value the call
      // finds nothing to walk.
      added = scan_safety_markers(child, reply) || added;
    }
  }
  return added;
}

void apply_tool_arguments(const json& arguments, CorrectionReply& reply) {
  if (const std::string* status = string_member(arguments, "status")) {
    if (auto trimmed = non_blank(*status)) {
      const std::string lower = core::unicode_lower(*trimmed);
      // Added for each non-blank status, harmless ones included: "OK" gives "status=ok" without
      // marking the reply. Signals being present therefore does not mean the reply was filtered.
      reply.safety_signals.insert("status=" + lower);
      if (lower == "blocked" || lower == "refused" || lower == "filtered") reply.filtered = true;
      // Keeps the spelling of the service, while the signal above is in lower case. A later call
      // with a status replaces it.
      reply.status = std::move(trimmed);
    }
  }
  if (const std::string* reason = string_member(arguments, "reason")) {
    if (auto trimmed = non_blank(*reason)) {
      reply.safety_signals.insert("tool_reason=" + *trimmed);
      reply.reason = std::move(trimmed);
    }
  }
  // Read even when the status says the reply was blocked, so the caller has to look at the
  // filtered flag as well as the text.
  if (const std::string* text = string_member(arguments, "text")) set_text_if_unset(reply, *text);
}

void parse_tool_call(const json& call, CorrectionReply& reply) {
  // Expects the name and arguments nested under "function"; the Responses form, which has them on
  // the item itself, is handled in read_responses_output.
  const json* function = find_member(call, "function");
  if (!function) return;
  const std::string* name = string_member(*function, "name");
  if (!name || *name != kCorrectionToolName) return;
  // The arguments may be an object or a string of JSON; if they cannot be read, the call is passed
  // over without an error.
  if (auto arguments = arguments_object(find_member(*function, "arguments"))) apply_tool_arguments(*arguments, reply);
}

// Tries a top-level message, then the output list, the first choice and finally a top-level
// output_text. The same reply object runs through them, so signals from a form that gave no text
// are not lost.
CorrectionReply parse_correction_response(const json& reply_json) {
  CorrectionReply reply;
  if (const json* message = find_member(reply_json, "message")) {
    read_tool_calls(find_member(*message, "tool_calls"), reply);
    read_content(*message, reply);
    if (reply.text) return reply;
  }
  if (const json* output = find_member(reply_json, "output"); output && output->is_array()) {
    read_responses_output(*output, reply);
    if (reply.text) return reply;
  }
  if (const json* choices = find_member(reply_json, "choices"); choices && choices->is_array() && !choices->empty()) {
    // Further choices are ignored, since one correction is wanted and not alternatives.
    read_choice(choices->front(), reply);
    if (reply.text) return reply;
  }
  if (const std::string* text = string_member(reply_json, "output_text")) set_text_if_unset(reply, *text);
  return reply;
}

CorrectionReply parse_anthropic_correction_response(const json& reply_json, bool use_function_call) {
  CorrectionReply reply;
  // A cut-off reply is noted as a signal but not as filtered, and its text is still read.
  if (const std::string* stop = string_member(reply_json, "stop_reason"); stop && *stop == "max_tokens")
    reply.safety_signals.insert("output_truncated");
  const json* content = find_member(reply_json, "content");
  if (!content || !content->is_array()) return reply;
  // When no fitting call gives an answer, control falls through to the plain text blocks, so a
  // model that ignored the tool can still be understood.
  if (use_function_call) {
    for (const json& block : *content) {
      const std::string* type = string_member(block, "type");
      const std::string* name = string_member(block, "name");
      const json* input = find_member(block, "input");
      // The type and name pointers are tested before they are dereferenced, because a text block
      // has no name.
      if (!type || *type != "tool_use" || !name || *name != kCorrectionToolName || !input) continue;
      if (read_structured_call(*input, reply)) return reply;
    }
  }
  read_first_text(*content, "text", reply);
  return reply;
}

CorrectionReply parse_gemini_correction_response(const json& reply_json, bool use_function_call) {
  CorrectionReply reply;
  if (const json* feedback = find_member(reply_json, "promptFeedback")) {
    // A blocked prompt ends the reading before the candidates are looked at. The signal is added
    // just when the reason is a string, the flag in either case.
    if (const json* block_reason = find_member(*feedback, "blockReason")) {
      reply.filtered = true;
      if (block_reason->is_string()) reply.safety_signals.insert("blockReason=" + block_reason->get<std::string>());
      return reply;
    }
  }
  const json* candidates = find_member(reply_json, "candidates");
  if (!candidates || !candidates->is_array() || candidates->empty()) return reply;
  const json& candidate = candidates->front();
  // Compared exactly, in the upper-case spelling of the service. Other finish reasons, such as
  // MAX_TOKENS, let the reading go on.
  if (const std::string* finish = string_member(candidate, "finishReason");
      finish && (*finish == "SAFETY" || *finish == "RECITATION")) {
    reply.filtered = true;
    reply.safety_signals.insert("finishReason=" + *finish);
    return reply;
  }
  if (const json* ratings = find_member(candidate, "safetyRatings"); ratings && ratings->is_array()) {
    for (const json& rating : *ratings) {
      const std::string* probability = string_member(rating, "probability");
      const json* blocked = find_member(rating, "blocked");
      // Both conditions are needed: a HIGH rating that is not marked as blocked does not filter
      // the reply.
      if (!probability || (*probability != "MEDIUM" && *probability != "HIGH") || !blocked || *blocked != true) continue;
      reply.filtered = true;
      // The loop goes on after a hit, so each blocking category ends up among the signals.
      if (const std::string* category = string_member(rating, "category")) reply.safety_signals.insert("safety=" + *category);
    }
  }
  // Checked after the loop; a blocked candidate returns its signals without a text.
  if (reply.filtered) return reply;
  const json* content = find_member(candidate, "content");
  const json* parts = content ? find_member(*content, "parts") : nullptr;
  if (!parts || !parts->is_array()) return reply;
  if (use_function_call) {
    for (const json& part : *parts) {
      const json* call = find_member(part, "functionCall");
      const std::string* name = call ? string_member(*call, "name") : nullptr;
      const json* args = call ? find_member(*call, "args") : nullptr;
      // Parts without a function call leave the name null and are skipped here.
      if (!name || *name != kCorrectionToolName || !args) continue;
      if (read_structured_call(*args, reply)) return reply;
    }
  }
  // No type is asked for, so the first part with a string text is taken, also when function calls
  // were wanted but gave nothing.
  read_first_text(*parts, {}, reply);
  return reply;
}

std::optional<TokenUsage> parse_token_usage(const json& reply) {
  auto usage = correction_usage(reply, kOpenAiStyleUsage);
  // Counts that are zero throughout are treated as no usage at all. If there was no usage, the
  // comparison is false and the empty value is returned below.
  if (usage == TokenUsage{}) return std::nullopt;
  return usage;
}

// Unlike parse_token_usage, this does not turn an all-zero usage into none; the Gemini reader does
// not either.
std::optional<TokenUsage> parse_anthropic_usage(const json& reply) { return correction_usage(reply, wire::kAnthropicUsage); }

std::optional<TokenUsage> parse_gemini_usage(const json& reply) { return correction_usage(reply, wire::kGeminiUsage); }

std::optional<TokenUsage> parse_ollama_usage(const json& reply) {
  TokenUsage result;
  // These counts sit at the top level of the reply under names of their own, so the shared reader
  // with its "usage" member does not fit.
  result.prompt_tokens = saturated(wire::token_count(find_member(reply, "prompt_eval_count")));
  result.completion_tokens = saturated(wire::token_count(find_member(reply, "eval_count")));
  // One count alone is enough: 0 and 12 give a total of 12, while two zeros mean that nothing was
  // reported.
  if (result.prompt_tokens == 0 && result.completion_tokens == 0) return std::nullopt;
  result.total_tokens = saturating_sum(result.prompt_tokens, result.completion_tokens);
  return result;
}

std::optional<MiniMaxBusinessError> minimax_business_error(const json& reply) {
  const json* base = find_member(reply, "base_resp");
  const json* code = base ? find_member(*base, "status_code") : nullptr;
  const auto value = code ? orvane::json::as_int64(*code) : std::nullopt;
  // A missing or unreadable code counts as no error, the same as the code 0.
  if (!value || *value == 0) return std::nullopt;
  // The base is known to be present here, since the code was found inside it.
  const std::string* message = string_member(*base, "status_msg");
  return MiniMaxBusinessError{*value, message ? *message : "unknown error"};
}

bool minimax_output_sensitive(const json& reply) {
  const json* sensitive = find_member(reply, "output_sensitive");
  // Asks for the boolean true, so a missing member or another type counts as not sensitive.
  return sensitive && *sensitive == true;
}

}  // namespace orvane::ai
