#pragma once
// The built-in iteration loop of an agent run, the agent's policy of the
// shared turn loop: up to 40 iterations of one model call and then the tools
// it asked for, with image stripping and compaction between them, the hard
// stop at 92 % of the context window, one forced compaction after a context
// overflow, the usage counters, and the answer handling (direct text, the
// respond tool, the silent ending after visible actions, the empty-answer and
// finish nudges, runaway detection).
//
// A cancel request is taken at the head of each iteration and after each
// answer; a model call or a tool batch in flight is abandoned at once when
// the run's cancel flag is set, and an answer accepted while it is set is
// dropped: nothing is delivered after a cancel.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string_view>

#include "agent_runner/agent_run.h"

namespace orvane::agent {

inline constexpr std::uint32_t kMaxAgentIterations = 40;
inline constexpr std::uint64_t kHardTokenStopPercent = 92;
inline constexpr std::uint64_t kFinishNudgeTokenPercent = 82;
inline constexpr std::uint64_t kMaxEmptyResponseRetries = 2;
inline constexpr std::string_view kHardTokenStopMessage = "这个任务涉及的内容太多，这次没能完成，请拆小一点再试";
inline constexpr std::string_view kMaxIterationsMessage = "这个任务太复杂，这次没能完成，请换个说法再试";

// Extends run.messages, the counters and the trace lists in place.
boost::asio::awaitable<AgentRunResult> run_agent_loop(AgentRun& run);

}  // namespace orvane::agent
