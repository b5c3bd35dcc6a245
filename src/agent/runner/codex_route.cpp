#include "agent/runner/codex_route.h"

#include "agent/log_target.h"
#include "log/log.h"

namespace orvane::agent {

namespace codex_route {

constexpr std::string_view kTurnFailed = "本机 Codex 执行失败，请检查模型、推理强度和速度设置后重试";

}  // namespace codex_route

boost::asio::awaitable<AgentRunResult> run_local_codex_route(AgentRun& run) {
  run.emit(StatusChangeEvent{SessionStatus::thinking});
  ++run.usage.llm_calls;
  if (run.cancelled()) {
    run.emit(StatusChangeEvent{SessionStatus::cancelled});
    co_return run.cancelled_outcome();
  }
  // The app-server session of the turn is not part of this build yet: the
  // run fails as a failed turn does, and never falls back to the loop.
  log::warn(kLogTarget, "[CodexRuntime] Local Codex turn failed");
  run.emit(ErrorEvent{std::string(codex_route::kTurnFailed)});
  co_return std::unexpected(std::string(codex_route::kTurnFailed));
}

}  // namespace orvane::agent
