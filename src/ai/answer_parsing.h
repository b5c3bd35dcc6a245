#pragma once
// Reading a language model's correction answer in the three reply families:
// OpenAI-style (Chat Completions, Responses, Ollama's chat), Anthropic
// Messages and Gemini generateContent. The readers are lenient: they skip
// what is missing or of another type and never fail; what a blocked or
// empty answer means is the caller's decision.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ai/correction_request.h"

namespace orvane::ai {

struct CorrectionReply {
  std::optional<std::string> text;
  std::optional<std::string> status;  // the `status` argument of return_correction
  std::optional<std::string> reason;  // OpenAI-style replies only
  std::set<std::string> safety_signals;  // ascending in byte order, each once
  bool filtered = false;
};

CorrectionReply parse_correction_response(const nlohmann::json& reply);
CorrectionReply parse_anthropic_correction_response(const nlohmann::json& reply, bool use_function_call);
CorrectionReply parse_gemini_correction_response(const nlohmann::json& reply, bool use_function_call);

// Absent when the reply has no usage (OpenAI-style: also when all three are 0).
std::optional<TokenUsage> parse_token_usage(const nlohmann::json& reply);
std::optional<TokenUsage> parse_anthropic_usage(const nlohmann::json& reply);
std::optional<TokenUsage> parse_gemini_usage(const nlohmann::json& reply);
// Ollama's "prompt_eval_count" and "eval_count"; none when both are 0.
std::optional<TokenUsage> parse_ollama_usage(const nlohmann::json& reply);

// MiniMax's envelope: a `base_resp` whose `status_code` is a non-zero
// integer, with its `status_msg` ("unknown error" when that is no text).
struct MiniMaxBusinessError {
  std::int64_t code = 0;
  std::string message;
};
std::optional<MiniMaxBusinessError> minimax_business_error(const nlohmann::json& reply);
// MiniMax's refusal sign: `output_sensitive` true.
bool minimax_output_sensitive(const nlohmann::json& reply);

// One Chat Completions tool call and the arguments of return_correction.
void parse_tool_call(const nlohmann::json& call, CorrectionReply& reply);
void apply_tool_arguments(const nlohmann::json& arguments, CorrectionReply& reply);
// Adds every safety marker found anywhere in `value`; true when it added one.
bool scan_safety_markers(const nlohmann::json& value, CorrectionReply& reply);
// A lower-cased key or value holding filter, block, refus, violation, safety or sensitive.
bool is_safety_key(std::string_view lower_key);
bool has_safety_word(std::string_view lower_value);

}  // namespace orvane::ai
