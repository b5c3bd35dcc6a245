/*
 * Defines plain value structs for availability, account, rate limits and sign-in, and makes each
 * one a JSON type by deriving its Codec from RecordCodec. The key lists live in the .cpp, so the
 * `extern template` lines tell including files to link against the codecs built there. A new
 * record needs all the parts: the struct, its Codec and extern line here, and its traits and
 * instantiation in the .cpp.
 */
#pragma once
// The records the Codex commands answer with; keys in declaration order,
// absent values written as null.
#include <optional>
#include <string>

#include "json/codec.h"
#include "json/record_codec.h"
#include "json/value.h"

namespace orvane::agent::codex {

struct CodexAvailability {
  // A default-constructed record reports Codex as unavailable, so success has to be set
  // explicitly.
  bool available = false;
  bool can_start_app_server = false;  // always equal to `available`
  std::optional<std::string> command;
  std::optional<std::string> version;
  std::optional<std::string> failure_kind;
  std::string message;
  bool operator==(const CodexAvailability&) const = default;
};

struct CodexAccountStatus {
  // Starts true, unlike CodexAvailability, so a path that finds Codex unavailable must clear it.
  bool available = true;
  bool signed_in = false;
  bool requires_openai_auth = false;
  std::optional<std::string> account_type;
  std::optional<std::string> email;
  std::optional<std::string> plan_type;
  std::string message;
  bool operator==(const CodexAccountStatus&) const = default;
};

struct CodexRateLimitsResult {
  // Also true by default; a failed query has to clear it and put its reason in `message`.
  bool available = true;
  json::Value rate_limits;  // the app-server's answer as received
  std::string message;
};

// The payload of "local-codex-login-started".
struct CodexLoginStart {
  std::string auth_mode;  // "system" or "managed"
  std::string login_type;
  std::optional<std::string> login_id;
  std::optional<std::string> auth_url;
  std::optional<std::string> verification_url;
  std::optional<std::string> user_code;
  bool operator==(const CodexLoginStart&) const = default;
};

struct CodexLoginResult {
  bool success = false;
  std::optional<std::string> login_id;
  std::optional<std::string> error;
  std::optional<CodexAccountStatus> account;  // null after a failed sign-in
};

}  // namespace orvane::agent::codex

namespace orvane::json {
// The Codec specialisation must be visible before JSON code first uses the type, which is why it
// sits beside the struct.
template <>
struct Codec<agent::codex::CodexAvailability> : RecordCodec<agent::codex::CodexAvailability> {};
extern template struct RecordCodec<agent::codex::CodexAvailability>;
template <>
struct Codec<agent::codex::CodexAccountStatus> : RecordCodec<agent::codex::CodexAccountStatus> {};
extern template struct RecordCodec<agent::codex::CodexAccountStatus>;
template <>
struct Codec<agent::codex::CodexRateLimitsResult> : RecordCodec<agent::codex::CodexRateLimitsResult> {};
extern template struct RecordCodec<agent::codex::CodexRateLimitsResult>;
template <>
struct Codec<agent::codex::CodexLoginStart> : RecordCodec<agent::codex::CodexLoginStart> {};
extern template struct RecordCodec<agent::codex::CodexLoginStart>;
template <>
struct Codec<agent::codex::CodexLoginResult> : RecordCodec<agent::codex::CodexLoginResult> {};
extern template struct RecordCodec<agent::codex::CodexLoginResult>;
}  // namespace orvane::json
