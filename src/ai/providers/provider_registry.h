#pragma once
// The language-model providers: one entry per provider kind, all in one
// table. The correction dispatch calls the entry's `correct`, a transport
// retry refreshes the client that `client_id` chose, the settings fall back on
// its built-in endpoint and model, and the resolutions ask its credential
// rule. A provider is added as an entry in its family's file (declared in
// provider_entries.h, listed in provider_registry.cpp), never as a branch.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ai/correction_request.h"
#include "core/result.h"

namespace orvane::ai {

// What a provider needs to authenticate.
enum class CredentialRule : std::uint8_t {
  api_key,           // a key from the settings; a call without one fails
  optional_api_key,  // a key from the settings, sent when there is one
  none,              // no key at all (local servers, the Codex runtime)
  login_token,       // the account's login token in place of a key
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
};
using ProviderResult = std::expected<CorrectionResult, ProviderError>;

using CorrectionCall = boost::asio::awaitable<ProviderResult> (*)(const ProviderCall& call);

struct LanguageModelProvider {
  CorrectorProvider kind;
  std::string_view id;                // canonical id: logs, client choice, refresh
  std::string_view default_endpoint;  // built-in base URL; empty: none
  std::string_view default_model;     // empty: none
  CredentialRule credential = CredentialRule::api_key;
  // Answers pass through strip_thinking_tags before they are trimmed.
  bool strips_thinking = false;
  // The provider id whose shared HTTP client carries the request; a
  // transport retry refreshes that client. Null: `id`.
  std::string (*client_id)(const CorrectionRequest& request) = nullptr;
  // The correction call; null while the provider is not built.
  CorrectionCall correct = nullptr;
};

// The entry of every kind (each kind has one).
const LanguageModelProvider& language_model_provider(CorrectorProvider kind);
std::span<const LanguageModelProvider* const> language_model_providers();

// The provider id whose client a request of `entry` travels on.
std::string client_provider_id(const LanguageModelProvider& entry, const CorrectionRequest& request);

}  // namespace orvane::ai
