#pragma once
// The language-model providers: one entry per provider id, all in one table,
// and every decision that depends on the provider is a field of its entry.
// Correction runs the entry of the id's kind (the entry itself, or the one
// it `corrects_as`); the model wire of the chat, the agent and the assistant
// test reads the id's own entry: `wire` picks the request format (endpoint
// path, headers, body builder, answer reader) and the fields after it shape
// the body. A provider is added as one entry in one file of this folder: the
// build lists every `extern const LanguageModelProvider <name>{` line of
// src/ai/providers/*.cpp in the table, and a test may add an entry for its
// own duration (LanguageModelProviderRegistration). No other code branches
// on a provider id.
//
// Where a provider's settings live and which it needs (its slot of
// `ai.providers`, presets, the earlier flat keys, its switch, its credential
// rule, its models without settings) is the configuration's business: the
// settings rule of its id (config/ai/provider_settings_rules.h), which a
// provider added at run time brings along in `settings`.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ai/answer_parsing.h"
#include "ai/correction_request.h"
#include "config/ai/provider_settings_rules.h"
#include "core/registered_entries.h"
#include "core/result.h"
#include "net/http_types.h"

namespace orvane::ai {

// What a provider needs to authenticate; its settings rule says.
using CredentialRule = config::ProviderCredential;

// The request format a provider's models speak. It chooses the endpoint
// path, the authentication headers, the body builder and the answer reader.
enum class WireFormat : std::uint8_t {
  chat_completions,  // OpenAI Chat Completions and the services compatible with it
  responses,         // OpenAI Responses
  anthropic,         // Anthropic Messages
  gemini,            // Google generateContent (the key in the query)
};

// The seven values every provider call receives from the dispatch.
struct ProviderCall {
  const CorrectionRequest& request;
  std::string_view system_prompt;
  std::string_view user_message;  // "ASR 原文：", a line feed and the text
  std::uint64_t timeout_secs;
  float temperature;
  std::uint32_t max_output_tokens;
  bool use_function_call;
};

// A failed provider call. `transport_retryable`: the HTTP client failed in a
// way that one retry on a fresh client may mend (a time-out, a failed or
// reset connection); the message may say so too (is_retryable_error).
struct ProviderError {
  ProviderError(std::string text, bool retryable = false) : message(std::move(text)), transport_retryable(retryable) {}
  std::string message;
  bool transport_retryable = false;
  std::optional<std::uint16_t> status;  // the HTTP status of a refused request
};
using ProviderResult = std::expected<CorrectionResult, ProviderError>;

using CorrectionCall = boost::asio::awaitable<ProviderResult> (*)(const ProviderCall& call);

// How the two Chat Completions messages of a correction carry their text
// while the tool is offered: a list of one text part, or a string. Without
// the tool they are always strings.
enum class MessageForm : std::uint8_t { parts, plain };
// Whether a correction body forces return_correction or leaves the choice to the model.
enum class ToolChoice : std::uint8_t { forced, automatic };

// Where one provider's correction differs from the standard call
// (standard_call.h: preconditions, URL, body, request log, client,
// headers, send with time-out, status, body, JSON, error member, answer,
// safety, usage, text). Every hook left null takes the standard step.
struct CorrectionShape {
  std::string_view log_label;            // "[AI] <log_label> request to ..."
  std::string_view message_label = {};   // "<message_label> API timeout after ..."; empty: log_label
  // Step 1, after the key check of the credential rule ("Missing <label>
  // API Key"): the message for another missing setting.
  std::optional<std::string> (*missing_setting)(const CorrectionRequest& request) = nullptr;
  // Step 2. Null: model_endpoint_url on the request's base.
  std::string (*url)(const CorrectionRequest& request) = nullptr;
  // Steps 3 and 4: the wire format's correction body (correction_body.h)
  // with these two choices for Chat Completions, then `shape_body`.
  MessageForm messages = MessageForm::parts;
  ToolChoice tool_choice = ToolChoice::forced;
  void (*shape_body)(nlohmann::json& body, const ProviderCall& call) = nullptr;
  // Step 5: the first request line, when it is not "[AI] <log_label> request
  // to <url> with model <model>, function_call=<flag>".
  std::string (*request_line)(const CorrectionRequest& request, std::string_view url, bool use_function_call) = nullptr;
  // Step 7: the authentication headers (Content-Type is always sent); they
  // may sign the body bytes as sent. Null: the wire format's headers for the
  // key when there is one (model_auth_headers).
  net::HttpHeaders (*auth_headers)(const CorrectionRequest& request, std::string_view body) = nullptr;
  // Step 13: a non-null "error" member fails the call; a service with an
  // envelope of its own checks that in `reply_check` instead.
  bool checks_error_member = true;
  // The service's own failure signs, after the error member; a message fails the call.
  std::optional<std::string> (*reply_check)(const nlohmann::json& reply) = nullptr;
  // Steps 14 and 16. Null: the readers of the wire format.
  CorrectionReply (*parse)(const nlohmann::json& reply, bool use_function_call) = nullptr;
  std::optional<TokenUsage> (*usage)(const nlohmann::json& reply) = nullptr;
  // Logs the body at debug level before sending, and the parsed reply after
  // the status line, both shortened and with the user's texts as their length.
  bool logs_payload = false;
  bool logs_reply = false;
  // The URL carries the key in its query: transport errors leave the URL out.
  bool url_carries_key = false;
};

// The Codex home an id of the local Codex runtime runs in: the user's own
// ("system") or one the application keeps ("managed").
enum class CodexHome : std::uint8_t { none, system, managed };

struct LanguageModelProvider {
  std::string_view id;  // as settings name it (lower case); logs, client choice, refresh
  // Its place, from 1, in the list the settings pages offer
  // (get_available_ai_providers); 0: not offered.
  std::uint8_t listed_at = 0;
  // The name messages show; empty: "未知".
  std::string_view display_name = {};
  // Every id that begins with `id` names this provider (the user's own).
  bool id_is_prefix = false;
  // An earlier name of that entry's provider: the chat page asks for it by
  // that entry's id.
  const LanguageModelProvider* earlier_name_of = nullptr;
  // Where the settings of a provider added at run time live (registered with
  // it); a built-in id's rule is in config/ai/provider_settings_rules.cpp.
  const config::ProviderSettingsRule* settings = nullptr;

  // Correction and the settings' fallbacks, read from the kind's entry.
  // The entry whose correction this id runs; null: its own.
  const LanguageModelProvider* corrects_as = nullptr;
  std::string_view default_endpoint = {};  // built-in base URL; empty: none
  std::string_view default_model = {};     // empty: none
  // Correction answers pass through strip_thinking_tags before they are trimmed.
  bool strips_thinking = false;
  // The provider id whose shared HTTP client carries the request; a
  // transport retry refreshes that client. Null: `id`.
  std::string (*client_id)(const CorrectionRequest& request) = nullptr;
  CorrectionShape correction = {};
  // A correction call of its own in place of the standard call.
  CorrectionCall correct = nullptr;
  // Refuses every correction with this message before anything is sent.
  std::string_view correction_refusal = {};

  // The model wire (chat, agent, assistant test), read from the id's entry.
  WireFormat wire = WireFormat::chat_completions;
  // The request URL on a base without its trailing "/", when it is not the
  // wire format's path joined once.
  std::string (*endpoint)(std::string_view base) = nullptr;
  // What the provider or its model family adds to a Chat Completions body
  // once "model", "messages", "temperature" and "max_tokens" are written.
  void (*request_params)(nlohmann::json& body, std::string_view model) = nullptr;
  // The models that may answer with up to 32768 tokens where a long answer
  // is asked for (the chat window, the assistant chat); the id arrives
  // trimmed and ASCII lower-cased. Null: none may.
  bool (*long_output_model)(std::string_view model) = nullptr;
  // Sends "service_tier": "fast" when the settings' tier, trimmed, is "fast".
  bool sends_service_tier = false;
  // The chat marks the stable parts of its requests with Anthropic-style
  // "cache_control" (the Anthropic wire always is); otherwise it sends a
  // "prompt_cache_key", except on the Gemini wire, which gets neither.
  bool cache_control_marks = false;
  // Takes a screenshot as an image part; false: the screenshot is dropped
  // and image learning is refused.
  bool takes_images = true;
  // Answers pass through strip_thinking_tags before they are trimmed.
  bool answer_strips_thinking = false;
  // Answers may carry MiniMax's business-error and sensitive-output signs.
  bool minimax_reply_signs = false;
  // DeepSeek's tool turns: a stored assistant turn with tool calls goes back
  // with "content": "" (never null), and only such turns replay their reasoning.
  bool deepseek_tool_turns = false;

  // The features around the model.
  // Serves dictation correction only: the chat, the assistant and Total
  // Recall refuse it.
  bool correction_only = false;
  // The account's member service: dictation is organised through its own
  // road (member_organize_request.h), and no connection is warmed up for it.
  bool member_service = false;
  // A server on this machine: tests send no key to it.
  bool local_server = false;
  // Processing limit of a voice-assistant run.
  std::uint64_t assistant_timeout_secs = 600;
  // Limit of one model call of the agent and the chat, from connecting to
  // the end of the answer's body.
  std::uint64_t model_call_timeout_secs = 60;
  // An id of the local Codex runtime, and whose home it runs in.
  CodexHome codex_home = CodexHome::none;
};

// The entry whose correction `entry` runs.
const LanguageModelProvider& provider_kind(const LanguageModelProvider& entry);
// Where the entry's settings live, which it needs, and its models without
// settings; none for an id without a rule (the user's own providers).
const config::ProviderSettingsRule* provider_settings_rule(const LanguageModelProvider& entry);
// The credential rule of the entry's settings; a key when it has none.
CredentialRule provider_credential(const LanguageModelProvider& entry);

// Every entry: the built-in ones, then those registered.
std::vector<const LanguageModelProvider*> language_model_providers();
// The ids the settings pages offer, in their listed order.
nlohmann::json get_available_ai_providers();
// The entry of an id (exact; a prefix entry for the ids it owns); none for
// an id the table does not know.
const LanguageModelProvider* find_language_model_provider(std::string_view id);
// The entry the model wire uses for `id`: its own, or a plain Chat
// Completions provider for an id the table does not know.
const LanguageModelProvider& wire_provider(std::string_view id);

// The provider id whose client a request of `entry` travels on.
std::string client_provider_id(const LanguageModelProvider& entry, const CorrectionRequest& request);

// Adds an entry, and its settings rule, to the tables while it lives (a
// test's own provider); the entry must outlive it. Built-in ids keep their
// entries. At most eight at once; registering and lookups may run on any
// thread.
class LanguageModelProviderRegistration {
 public:
  explicit LanguageModelProviderRegistration(const LanguageModelProvider& entry);

 private:
  core::RegisteredEntries<LanguageModelProvider>::Registration entry_;
  std::optional<config::ProviderSettingsRuleRegistration> settings_;
};

}  // namespace orvane::ai
