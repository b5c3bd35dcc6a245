#pragma once
// The dictation's shared state: whether its text output is typing or pasting
// right now, and the voice assistant's run and cancel request. Built once at
// start-up, before the input triggers and the recording session that read
// it; the pointers never change after construction. Also the voice run's
// waiting approval card, which the Escape of the input triggers declines.
#include <memory>
#include <string>

#include "config/state/shared_cells.h"
#include "core/runtime/awaitable_flag.h"

namespace orvane::dictation {

struct DictationState {
  std::shared_ptr<config::Flag> injecting_text = std::make_shared<config::Flag>(false);  // ESC is ignored while set
  // Set by a cancel request; a running agent run waits on it beside its model call and tools.
  std::shared_ptr<core::runtime::AwaitableFlag> agent_cancel_flag =
      std::make_shared<core::runtime::AwaitableFlag>(false);
  // A voice-assistant run is under way.
  std::shared_ptr<config::Flag> agent_running = std::make_shared<config::Flag>(false);
  // The approval id of the voice run's card while it waits for the user's
  // answer, else empty: an Escape then declines that card, not the run.
  std::shared_ptr<config::Locked<std::string>> waiting_card = std::make_shared<config::Locked<std::string>>();
};

}  // namespace orvane::dictation
