#pragma once
// Commands of the local Codex providers' settings: the runtime check, the
// model test, the Codex account and its rate limits, sign-in and sign-out.
// Each starts its own Codex child and stops it before it answers.
#include <optional>
#include <string>

#include "agent/codex/codex_records.h"
#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

struct CodexAuthModeArgs {
  std::optional<std::string> auth_mode;  // "managed" (any case); anything else the user's own Codex sign-in
  static constexpr auto fields() { return std::tuple{arg_field("authMode", &CodexAuthModeArgs::auth_mode)}; }
};

struct CodexModelTestArgs {
  std::string model;
  std::optional<std::string> reasoning_effort;
  std::optional<std::string> service_tier;  // accepted; the tier follows from the model
  std::optional<std::string> auth_mode;
  static constexpr auto fields() {
    return std::tuple{arg_field("model", &CodexModelTestArgs::model),
                      arg_field("reasoningEffort", &CodexModelTestArgs::reasoning_effort),
                      arg_field("serviceTier", &CodexModelTestArgs::service_tier),
                      arg_field("authMode", &CodexModelTestArgs::auth_mode)};
  }
};

Task<agent::codex::CodexAvailability> check_local_codex_runtime(CommandCall call, CodexAuthModeArgs args);
Task<agent::codex::CodexAvailability> start_local_codex_runtime_probe(CommandCall call, CodexAuthModeArgs args);
Task<void> test_local_codex_model(CommandCall call, CodexModelTestArgs args);
Task<agent::codex::CodexAccountStatus> get_local_codex_account(CommandCall call, CodexAuthModeArgs args);
Task<agent::codex::CodexRateLimitsResult> get_local_codex_rate_limits(CommandCall call, CodexAuthModeArgs args);
Task<agent::codex::CodexLoginResult> start_local_codex_login(CommandCall call, CodexAuthModeArgs args);
Task<agent::codex::CodexAccountStatus> logout_local_codex(CommandCall call, CodexAuthModeArgs args);

}  // namespace orvane::app::ipc
