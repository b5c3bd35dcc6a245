#pragma once
// Small repairs and decisions of the start-up: the autostart entry must carry
// "--autostart", two AI settings left over from older versions are reset,
// and the xAI model ids are compared before and after migration.
#include <optional>
#include <string>

#include "config/app_config.h"
#include "core/result.h"
#include "platform/autostart.h"

namespace orvane::app::startup {

// Adds "--autostart" to an autostart entry that lacks it. Returns whether
// it changed the entry; no entry is no error.
Result<bool> fix_autostart_registry(platform::Autostart& autostart);

// Switches the function call of the correction off when the custom prompt
// it belonged to is off. Returns whether it changed something.
bool fix_orphaned_function_call_flag(config::AppConfig& config);

// Removes the untouched preset models of unused OpenRouter and Ollama slots.
bool clear_unused_preset_models(config::AppConfig& config);

// The xAI model ids that the load-time normalisation may rewrite.
struct StartupModelSnapshot {
  std::optional<std::string> xai_slot_model;
  std::optional<std::string> input_assistant_xai_model;
  std::optional<std::string> chat_xai_model;
  bool operator==(const StartupModelSnapshot&) const = default;
};
StartupModelSnapshot startup_model_snapshot(const config::AppConfig& config);

}  // namespace orvane::app::startup
