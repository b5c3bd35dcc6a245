/*
 * Sends a run's events when it has an event bus, and builds the answerless outcome that cancelled
 * runs return and answered runs start from.
 */
#include "agent_runner/agent_run.h"

namespace orvane::agent {

void AgentRun::emit(const AgentEvent& event) const {
  if (host.events != nullptr) emit_agent_event_for_run(*host.events, event, config.profile, run_id);
}

AgentRunOutcome AgentRun::cancelled_outcome() const {
  AgentRunOutcome outcome;
  outcome.usage = usage;
  outcome.output_mode = RespondOutputMode::notify;
  if (!image_paths.empty()) outcome.image_path = image_paths.front();
  return outcome;
}

}  // namespace orvane::agent
