#pragma once
// One model call with up to four attempts: transient failures (overloaded
// or failing servers, rate limits, broken connections) are retried after an
// exponential back-off with jitter, or after the server's retry-after hint,
// with "retrying" shown to the front end and the provider's HTTP client
// rebuilt after each. Context overflows and other failures return at once.
//
// A plain task: aborting the task that awaits it ends the wait or the
// request in flight at once; nothing more is sent, recorded or emitted.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

#include "agent/llm_client/llm_request.h"
#include "agent_records/events.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::agent {

inline constexpr std::uint32_t MAX_LLM_RETRIES = 3;

// `trace`: the call's context without its attempt (set here, from 1).
// `request.assistant_chat` follows `profile`. `events`: where "agent-event"
// goes; null sends nothing. The answer of the first successful attempt, or
// the error text of the last one, unchanged.
boost::asio::awaitable<Result<ModelAnswer>> send_llm_request_with_retry(std::optional<LlmTraceContext> trace,
                                                                        LlmRequest request, core::EventBus* events,
                                                                        AgentProfile profile,
                                                                        std::optional<std::string> run_id);

}  // namespace orvane::agent
