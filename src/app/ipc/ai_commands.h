#pragma once
// The settings pages' language-model commands: the correction and assistant
// tests with the configuration being edited, and the upstream providers of an
// OpenRouter model.
#include "app/ipc/command_call.h"
#include "platform/command_dispatcher.h"

namespace orvane::app::ipc {

platform::CommandTask test_ai_correction(CommandCall call);
platform::CommandTask test_ai_chat(CommandCall call);
// The endpoints with their keys in the record's order.
platform::CommandTask list_openrouter_model_endpoints(CommandCall call);

}  // namespace orvane::app::ipc
