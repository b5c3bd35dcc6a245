#pragma once
// The settings page's check that a Codex model works: one turn with a fixed
// connectivity prompt on a short-lived app-server child, in an empty working
// folder of its own, its wait for the turn's end bounded as a whole. A failure
// answers one fixed text, or the setup failure that names what to change
// (is_codex_setup_failure); its reason, with Codex's own words when it was
// retrying its model service, reaches the log.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "agent/codex/codex_command_frame.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent::codex {

inline constexpr std::string_view kCodexModelTestFailure =
    "本机 Codex 模型测试失败，请检查模型 ID、推理强度、网络连接和账号权限后重试";
inline constexpr std::chrono::seconds kCodexTurnMessageLimit{180};

// The outcome of the test turn from its "turn/completed" turn object.
Result<void> codex_model_test_status(const json::Value& turn);

boost::asio::awaitable<Result<void>> test_local_codex_model(CodexCommandRequest request, std::string model,
                                                            std::optional<std::string> reasoning_effort,
                                                            std::chrono::milliseconds message_limit = kCodexTurnMessageLimit);

}  // namespace orvane::agent::codex
