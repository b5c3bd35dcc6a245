#pragma once
// The road of a recording started by an assistant trigger, from the
// recognised text on: the history record that shows the run as processing,
// the provider that will answer (or the "not configured" ending), the run's
// time-out, and the hand-over to the run. The text goes to the assistant as
// recognised: no rules, no correction.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "dictation/dictation_services.h"

namespace orvane::dictation {

struct AssistantTurn {
  std::string text;  // as recognised, or the default command
  std::optional<std::string> instruction;  // the default instruction when the default command applied
  std::span<const std::int16_t> samples;  // mono 48 kHz
  std::string trigger_source;
  std::uint64_t asr_duration_ms = 0;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
};

boost::asio::awaitable<void> run_assistant_road(DictationServices& services, AssistantTurn turn);

// The notice of an assistant that cannot answer or did not: `message` is
// shown with the kind's card; the overlay goes off-screen unless a recording
// runs, and after an error the agent-log window hides 1.2 s later. Detached.
boost::asio::awaitable<void> show_assistant_notification_task(DictationServices& services, std::string kind,
                                                              std::optional<std::string> message);

}  // namespace orvane::dictation
